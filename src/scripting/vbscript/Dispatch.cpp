/*
 * Implements the argument readers, the snapshot enumerator and HostObject's member table. add()
 * gives each member an id (an explicit one, or the next free one from m_nextId) and maps the
 * member's lower-case name to it. memberId() looks names up in that map, and invoke() finds the
 * member by id and picks its method, getter or setter by the kind of use. invokeByName() wraps a
 * plain value list as by-value Arguments and goes through the same memberId()/invoke() pair.
 */
#include "Dispatch.h"
#include "Lexer.h"

namespace VBScript {

// Read through operator[] for every index at or past count(), so members can read optional
// parameters without range checks.
const Variant Arguments::s_missing = Variant::missing();
const Variant Arguments::s_empty;

QString Arguments::string(int i, const QString &fallback) const
{
    return isMissing(i) ? fallback : VBScript::toString((*this)[i]);
}

int32_t Arguments::toInt(int i, int32_t fallback) const
{
    return isMissing(i) ? fallback : toLong((*this)[i]);
}

double Arguments::toDouble(int i, double fallback) const
{
    return isMissing(i) ? fallback : VBScript::toDouble((*this)[i]);
}

bool Arguments::toBool(int i, bool fallback) const
{
    return isMissing(i) ? fallback : VBScript::toBool((*this)[i]);
}

void Arguments::requireCount(int min, int max) const
{
    if (m_count < min || m_count > max)
        throwError(Err::WrongArgumentCount);
}

bool ListEnumerator::next(Variant &out)
{
    if (m_pos >= m_items.size())
        return false;
    out = m_items[m_pos++];
    return true;
}

Ref<Enumerator> Dispatch::enumerate()
{
    return nullptr;
}

DispId HostObject::memberId(const QString &name)
{
    const auto it = m_ids.find(lowerName(name));
    return it == m_ids.end() ? DispIdUnknown : it->second;
}

Variant HostObject::invoke(DispId id, InvokeKind kind, Arguments &args)
{
    // A call on the object itself goes to the default member only once one is set; otherwise id 0
    // is looked up like any other id.
    if (id == DispIdValue && m_default != DispIdUnknown)
        id = m_default;
    const auto it = m_members.constFind(id);
    if (it == m_members.constEnd())
        throwError(Err::NoSuchMember);
    const Member &m = *it;
    switch (kind) {
    case InvokeKind::Get:
    case InvokeKind::Call:
        if (m.method)
            return m.method(args);
        if (m.get && (m.indexed || args.count() == 0))
            return m.get(args);
        // A parameterless property read with arguments: for `m.SubMatches(0)` the getter runs with
        // no arguments, and the 0 then indexes its result.
        if (m.get) {
            // Parameters of a parameterless property apply to its value.
            Arguments none;
            const Variant v = m.get(none);
            if (v.isArray()) {
                // Each argument becomes a subscript through toLong, so for `p(1, 2)` flatIndex
                // gets {1, 2}.
                std::vector<int32_t> subs;
                for (int i = 0; i < args.count(); ++i)
                    subs.push_back(VBScript::toLong(args[i]));
                return v.asArray()->at(v.asArray()->flatIndex(subs.data(), int(subs.size())));
            }
            if (v.isObject() && v.asObject()) {
                const Variant keep = v;
                // An object value passes the same arguments and kind on to its own default member.
                return keep.asObject()->invoke(DispIdValue, kind, args);
            }
            // A scalar value cannot take arguments.
            throwError(Err::WrongArgumentCount);
        }
        break;
    case InvokeKind::Put:
    case InvokeKind::PutRef:
        if (m.set) {
            m.set(args);
            return Variant();
        }
        break;
    }
    // Reached for a Put on a method or a read-only property, and for a Get or Call on a member
    // with only a setter.
    throwError(Err::NoSuchMember);
}

Ref<Enumerator> HostObject::enumerate()
{
    if (!m_enumerate)
        return nullptr;
    // The list is taken once, when `For Each` starts; later changes to the collection are not seen
    // by this enumerator.
    return makeRef<ListEnumerator>(m_enumerate());
}

DispId HostObject::add(const QString &name, Member m, DispId id)
{
    if (id == DispIdUnknown) {
        // Skips ids already taken by explicit ones: with 1000 and 1001 added explicitly, the next
        // unnumbered member gets 1002.
        while (m_members.contains(m_nextId))
            ++m_nextId;
        id = m_nextId++;
    }
    // Adding a name twice points the name at the new id, while the old member stays reachable by
    // its old id; reusing an id replaces the member stored under it.
    m_ids[lowerName(name)] = id;
    m_members.insert(id, std::move(m));
    return id;
}

DispId HostObject::addMethod(const QString &name, Method fn, DispId id)
{
    return add(name, Member{std::move(fn), {}, {}, true}, id);
}

DispId HostObject::addProperty(const QString &name, Getter get, Setter set, DispId id)
{
    return add(name, Member{{}, std::move(get), std::move(set), false}, id);
}

DispId HostObject::addIndexedProperty(const QString &name, Getter get, Setter set, DispId id)
{
    return add(name, Member{{}, std::move(get), std::move(set), true}, id);
}

void HostObject::setDefaultMember(const QString &name)
{
    // An unknown name leaves m_default at DispIdUnknown, which turns the redirection in invoke()
    // off.
    m_default = memberId(name);
}

Variant invokeByName(Dispatch *object, const QString &name, InvokeKind kind, const QList<Variant> &args)
{
    if (!object)
        throwError(Err::ObjectVariableNotSet);
    const DispId id = object->memberId(name);
    if (id == DispIdUnknown)
        throwError(Err::NoSuchMember, name);
    // The values are copied so that argv can point at storage that lives until invoke() returns.
    // The by-reference array is null, so every argument is by value and assign() has no effect.
    std::vector<Variant> values(args.begin(), args.end());
    std::vector<Variant *> argv;
    for (Variant &v : values)
        argv.push_back(&v);
    Arguments a(argv.data(), nullptr, int(argv.size()));
    return object->invoke(id, kind, a);
}

} // namespace VBScript
