// The objects the engine provides itself: Scripting.Dictionary and RegExp
// with its match collections.

#include "Internal.h"

#include <QRegularExpression>

#include <cmath>
#include <unordered_map>

namespace VBScript {

namespace {

// ---------------------------------------------------------- Dictionary

class Dictionary : public Dispatch
{
public:
    QString typeName() const override { return QStringLiteral("Dictionary"); }
    const void *memberTable() const override
    {
        static const char table = 0;
        return &table;
    }

    enum Id : DispId { Item = 0, Add = 1, Count, Exists, Items, Keys, Remove, RemoveAll, CompareMode, Key, HashVal };

    DispId memberId(const QString &name) override
    {
        static const NameMap<DispId> ids = {
            {QStringLiteral("item"), Item}, {QStringLiteral("add"), Add}, {QStringLiteral("count"), Count},
            {QStringLiteral("exists"), Exists}, {QStringLiteral("items"), Items}, {QStringLiteral("keys"), Keys},
            {QStringLiteral("remove"), Remove}, {QStringLiteral("removeall"), RemoveAll},
            {QStringLiteral("comparemode"), CompareMode}, {QStringLiteral("key"), Key},
            {QStringLiteral("hashval"), HashVal},
        };
        return ids.value(lowerName(name), DispIdUnknown);
    }

    Variant invoke(DispId id, InvokeKind kind, Arguments &args) override
    {
        const bool put = kind == InvokeKind::Put || kind == InvokeKind::PutRef;
        switch (id) {
        case Item: {
            args.requireCount(1, 1);
            const DictKey k = keyOf(args[0]);
            const auto it = m_index.find(k);
            if (put) {
                if (it == m_index.end())
                    insert(k, args[0], args.newValue());
                else
                    m_entries[size_t(it->second)].value = args.newValue();
                return Variant();
            }
            if (it == m_index.end()) {
                // Reading a missing key adds it, with an Empty item.
                insert(k, args[0], Variant());
                return Variant();
            }
            return m_entries[size_t(it->second)].value;
        }
        case Add: {
            if (put)
                break;
            args.requireCount(2, 2);
            const DictKey k = keyOf(args[0]);
            if (m_index.count(k))
                throwError(457);
            insert(k, args[0], args[1]);
            return Variant();
        }
        case Count:
            if (put)
                break;
            return Variant(int32_t(m_entries.size()));
        case Exists:
            args.requireCount(1, 1);
            return Variant(m_index.count(keyOf(args[0])) > 0);
        case Items:
        case Keys: {
            auto *a = new ArrayData(std::vector<int32_t>{int32_t(m_entries.size())});
            for (size_t i = 0; i < m_entries.size(); ++i)
                a->at(i) = id == Items ? m_entries[i].value : m_entries[i].key;
            return Variant::array(a);
        }
        case Remove: {
            args.requireCount(1, 1);
            const auto it = m_index.find(keyOf(args[0]));
            if (it == m_index.end())
                throwError(Err::ElementNotFound);
            const size_t at = size_t(it->second);
            m_index.erase(it);
            m_entries.erase(m_entries.begin() + qsizetype(at));
            for (auto &v : m_index)
                if (size_t(v.second) > at)
                    --v.second;
            return Variant();
        }
        case RemoveAll:
            m_entries.clear();
            m_index.clear();
            return Variant();
        case CompareMode:
            if (put) {
                if (!m_entries.empty())
                    throwError(Err::InvalidProcedureCall);
                const int32_t mode = toLong(args.newValue());
                if (mode < 0)
                    throwError(Err::InvalidProcedureCall);
                m_textCompare = mode == 1;
                return Variant();
            }
            return Variant(int32_t(m_textCompare ? 1 : 0));
        case Key: {
            if (!put)
                break;
            args.requireCount(1, 1);
            const DictKey k = keyOf(args[0]);
            const auto it = m_index.find(k);
            if (it == m_index.end())
                throwError(Err::ElementNotFound);
            const DictKey nk = keyOf(args.newValue());
            if (!(nk == k) && m_index.count(nk))
                throwError(457);
            const int at = it->second;
            m_index.erase(it);
            m_index.emplace(nk, at);
            m_entries[size_t(at)].key = args.newValue();
            return Variant();
        }
        case HashVal:
            return Variant(int32_t(DictKeyHash()(keyOf(args[0])) % 1201));
        default:
            break;
        }
        throwError(Err::NoSuchMember);
    }

    Ref<Enumerator> enumerate() override
    {
        QList<Variant> keys;
        keys.reserve(qsizetype(m_entries.size()));
        for (const Entry &e : m_entries)
            keys.append(e.key);
        return makeRef<ListEnumerator>(std::move(keys));
    }

private:
    struct Entry {
        Variant key;
        Variant value;
    };

    // Keys compare by kind and value: strings (case-folded in text mode),
    // numbers of any subtype by value, objects by identity.
    struct DictKey {
        char kind;
        double number = 0;
        QString text;
        const void *object = nullptr;
        bool operator==(const DictKey &o) const
        {
            return kind == o.kind && number == o.number && object == o.object && text == o.text;
        }
    };
    struct DictKeyHash {
        size_t operator()(const DictKey &k) const
        {
            switch (k.kind) {
            case 's': return NameHashFn()(k.text);
            case 'n': return std::hash<double>()(k.number);
            default: return std::hash<const void *>()(k.object) ^ size_t(k.kind);
            }
        }
    };

    DictKey keyOf(const Variant &v) const
    {
        switch (v.type()) {
        case Variant::Type::String:
            return {'s', 0, m_textCompare ? v.asString().toLower() : v.asString(), nullptr};
        case Variant::Type::Empty:
            return {'e', 0, QString(), nullptr};
        case Variant::Type::Null:
            return {'z', 0, QString(), nullptr};
        case Variant::Type::Object:
            return {'o', 0, QString(), v.asObject()};
        case Variant::Type::Array:
            throwError(Err::TypeMismatch);
        default:
            return {'n', toDouble(v), QString(), nullptr};
        }
    }

    void insert(const DictKey &k, const Variant &key, const Variant &value)
    {
        m_index.emplace(k, int(m_entries.size()));
        m_entries.push_back({key, value});
    }

    std::vector<Entry> m_entries;
    std::unordered_map<DictKey, int, DictKeyHash> m_index;
    bool m_textCompare = false;
};

// -------------------------------------------------------------- RegExp

Ref<Dispatch> makeCollection(const QString &typeName, QList<Variant> items)
{
    auto obj = makeRef<HostObject>(typeName);
    auto data = std::make_shared<QList<Variant>>(std::move(items));
    obj->addIndexedProperty(QStringLiteral("Item"), [data](Arguments &a) {
        a.requireCount(1, 1);
        const int32_t i = a.toInt(0);
        if (i < 0 || i >= data->size())
            throwError(Err::InvalidProcedureCall);
        return (*data)[i];
    }, {}, DispIdValue);
    obj->addProperty(QStringLiteral("Count"), [data](Arguments &) { return Variant(int32_t(data->size())); });
    obj->setEnumerator([data] { return *data; });
    return obj;
}

Ref<Dispatch> makeMatch(const QRegularExpressionMatch &m)
{
    auto obj = makeRef<HostObject>(QStringLiteral("IMatch2"));
    const Variant value(m.captured(0));
    const Variant first(int32_t(m.capturedStart(0)));
    const Variant length(int32_t(m.capturedLength(0)));
    QList<Variant> subs;
    for (int i = 1; i <= m.lastCapturedIndex(); ++i)
        subs.append(m.capturedStart(i) < 0 ? Variant() : Variant(m.captured(i)));
    for (int i = m.lastCapturedIndex() + 1; i <= m.regularExpression().captureCount(); ++i)
        subs.append(Variant());
    const Variant subMatches(makeCollection(QStringLiteral("ISubMatches"), subs));
    obj->addProperty(QStringLiteral("Value"), [value](Arguments &) { return value; }, {}, DispIdValue);
    obj->addProperty(QStringLiteral("FirstIndex"), [first](Arguments &) { return first; });
    obj->addProperty(QStringLiteral("Length"), [length](Arguments &) { return length; });
    obj->addProperty(QStringLiteral("SubMatches"), [subMatches](Arguments &) { return subMatches; });
    return obj;
}

class RegExp : public HostObject
{
public:
    RegExp() : HostObject(QStringLiteral("IRegExp2"))
    {
        addProperty(QStringLiteral("Pattern"), [this](Arguments &) { return Variant(m_pattern); },
                    [this](Arguments &a) { m_pattern = toString(a.newValue()); m_dirty = true; });
        addProperty(QStringLiteral("IgnoreCase"), [this](Arguments &) { return Variant(m_ignoreCase); },
                    [this](Arguments &a) { m_ignoreCase = toBool(a.newValue()); m_dirty = true; });
        addProperty(QStringLiteral("Global"), [this](Arguments &) { return Variant(m_global); },
                    [this](Arguments &a) { m_global = toBool(a.newValue()); });
        addProperty(QStringLiteral("MultiLine"), [this](Arguments &) { return Variant(m_multiLine); },
                    [this](Arguments &a) { m_multiLine = toBool(a.newValue()); m_dirty = true; });
        addMethod(QStringLiteral("Test"), [this](Arguments &a) {
            a.requireCount(1, 1);
            return Variant(regex().match(toString(a[0])).hasMatch());
        });
        addMethod(QStringLiteral("Execute"), [this](Arguments &a) {
            a.requireCount(1, 1);
            QList<Variant> matches;
            forEachMatch(toString(a[0]), [&](const QRegularExpressionMatch &m) {
                matches.append(Variant(makeMatch(m)));
            });
            return Variant(makeCollection(QStringLiteral("IMatchCollection2"), matches));
        });
        addMethod(QStringLiteral("Replace"), [this](Arguments &a) {
            a.requireCount(2, 2);
            const QString s = toString(a[0]);
            const QString with = toString(a[1]);
            QString out;
            qsizetype last = 0;
            forEachMatch(s, [&](const QRegularExpressionMatch &m) {
                out += QStringView(s).mid(last, m.capturedStart(0) - last);
                out += expand(with, m, s);
                last = m.capturedEnd(0);
            });
            out += QStringView(s).mid(last);
            return Variant(out);
        });
    }

private:
    const QRegularExpression &regex()
    {
        if (m_dirty) {
            QRegularExpression::PatternOptions o;
            if (m_ignoreCase)
                o |= QRegularExpression::CaseInsensitiveOption;
            if (m_multiLine)
                o |= QRegularExpression::MultilineOption;
            m_re = QRegularExpression(m_pattern, o);
            m_dirty = false;
        }
        if (!m_re.isValid())
            throwError(Err::RegExpSyntax);
        return m_re;
    }

    template<typename Fn>
    void forEachMatch(const QString &s, Fn fn)
    {
        const QRegularExpression &re = regex();
        qsizetype pos = 0;
        while (pos <= s.size()) {
            const QRegularExpressionMatch m = re.match(s, pos);
            if (!m.hasMatch())
                break;
            fn(m);
            if (!m_global)
                break;
            pos = m.capturedEnd(0) > m.capturedStart(0) ? m.capturedEnd(0) : m.capturedEnd(0) + 1;
        }
    }

    // $1..$99, $&, $`, $' and $$ in a replacement.
    static QString expand(const QString &with, const QRegularExpressionMatch &m, const QString &subject)
    {
        QString out;
        for (qsizetype i = 0; i < with.size(); ++i) {
            const QChar c = with[i];
            if (c != u'$' || i + 1 >= with.size()) {
                out += c;
                continue;
            }
            const QChar n = with[i + 1];
            if (n == u'$') {
                out += u'$';
                ++i;
            } else if (n == u'&') {
                out += m.captured(0);
                ++i;
            } else if (n == u'`') {
                out += subject.left(m.capturedStart(0));
                ++i;
            } else if (n == u'\'') {
                out += subject.mid(m.capturedEnd(0));
                ++i;
            } else if (n.isDigit()) {
                int group = n.digitValue();
                qsizetype used = 1;
                if (i + 2 < with.size() && with[i + 2].isDigit()) {
                    const int two = group * 10 + with[i + 2].digitValue();
                    if (two <= m.regularExpression().captureCount()) {
                        group = two;
                        used = 2;
                    }
                }
                if (group >= 1 && group <= m.regularExpression().captureCount()) {
                    out += m.captured(group);
                    i += used;
                } else {
                    out += c;
                }
            } else {
                out += c;
            }
        }
        return out;
    }

    QString m_pattern;
    bool m_ignoreCase = false;
    bool m_global = false;
    bool m_multiLine = false;
    bool m_dirty = true;
    QRegularExpression m_re;
};

} // namespace

Ref<Dispatch> makeDictionary()
{
    return makeRef<Dictionary>();
}

Ref<Dispatch> makeRegExp()
{
    return makeRef<RegExp>();
}

} // namespace VBScript
