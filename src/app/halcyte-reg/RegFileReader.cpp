#include "RegFileReader.h"

#include "ToolError.h"

#include <QStringDecoder>

using Registry::ValueType;

namespace {

enum class Format { Regedit4, Version5 };

// REGEDIT4 files and their hex(7): data are in the ANSI code page; UTF-8
// when they are valid UTF-8, else taken as Latin-1.
QString decodeAnsi(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

QString decodeFile(const QByteArray &bytes)
{
    if (bytes.startsWith("\xff\xfe"))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    if (bytes.startsWith("\xfe\xff"))
        return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    if (bytes.startsWith("\xef\xbb\xbf"))
        return QString::fromUtf8(bytes.mid(3));
    return decodeAnsi(bytes);
}

// Reads one line after another, joining "\" continuations of hex data.
class Parser
{
public:
    explicit Parser(const QString &text)
        : m_lines(text.split(u'\n'))
    {
        for (QString &line : m_lines) {
            if (line.endsWith(u'\r'))
                line.chop(1);
        }
    }

    QList<RegFileEntry> parse();

private:
    [[noreturn]] void fail(const QString &message) const
    {
        throw ToolError(QStringLiteral("Line %1 of the file: %2").arg(m_lineNumber).arg(message));
    }

    void parseKey(const QString &line);
    void parseValue(const QString &line);
    QString parseQuoted(const QString &line, qsizetype *at) const;
    RegValue parseData(const QString &data);
    QByteArray parseHex(QString data);
    QString decodeStrings(const QByteArray &bytes) const;

    QStringList m_lines;
    qsizetype m_next = 0;
    int m_lineNumber = 0;
    Format m_format = Format::Version5;
    std::optional<KeyPath> m_key;
    QList<RegFileEntry> m_entries;
};

QList<RegFileEntry> Parser::parse()
{
    bool header = false;
    while (m_next < m_lines.size()) {
        m_lineNumber = int(m_next + 1);
        const QString line = m_lines.at(m_next++).trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (!header) {
            if (line == QLatin1StringView("REGEDIT4"))
                m_format = Format::Regedit4;
            else if (line == QLatin1StringView("Windows Registry Editor Version 5.00"))
                m_format = Format::Version5;
            else
                throw ToolError(QStringLiteral("The file is not a registry file: it starts neither with "
                                               "\"REGEDIT4\" nor with \"Windows Registry Editor Version 5.00\"."));
            header = true;
        } else if (line.startsWith(u'[')) {
            parseKey(line);
        } else if (line.startsWith(u'"') || line.startsWith(u'@')) {
            parseValue(line);
        } else {
            fail(QStringLiteral("expected a [key] or a value, found \"%1\".").arg(line));
        }
    }
    if (!header)
        throw ToolError(QStringLiteral("The file is empty."));
    return m_entries;
}

void Parser::parseKey(const QString &line)
{
    if (!line.endsWith(u']'))
        fail(QStringLiteral("the key name has no closing \"]\"."));
    QString name = line.mid(1, line.size() - 2);
    const bool remove = name.startsWith(u'-');
    if (remove)
        name.remove(0, 1);
    const std::optional<KeyPath> key = KeyPath::parse(name);
    if (!key)
        fail(QStringLiteral("\"%1\" is not a key of HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE.").arg(name));
    RegFileEntry entry;
    entry.action = remove ? RegFileEntry::Action::DeleteKey : RegFileEntry::Action::OpenKey;
    entry.key = *key;
    entry.line = m_lineNumber;
    m_entries.append(entry);
    // Values after a deleted key belong to no key.
    m_key = remove ? std::nullopt : key;
}

void Parser::parseValue(const QString &line)
{
    if (!m_key)
        fail(QStringLiteral("a value that belongs to no key."));
    RegFileEntry entry;
    entry.key = *m_key;
    entry.line = m_lineNumber;

    qsizetype at = 0;
    if (line.startsWith(u'@'))
        at = 1;
    else
        entry.name = parseQuoted(line, &at);
    const QString rest = line.mid(at).trimmed();
    if (!rest.startsWith(u'='))
        fail(QStringLiteral("expected \"=\" after the value name."));
    const QString data = rest.mid(1).trimmed();
    if (data == QLatin1StringView("-")) {
        entry.action = RegFileEntry::Action::DeleteValue;
    } else {
        entry.action = RegFileEntry::Action::SetValue;
        entry.value = parseData(data);
    }
    m_entries.append(entry);
}

// The quoted string starting at *at; leaves *at after the closing quote.
QString Parser::parseQuoted(const QString &line, qsizetype *at) const
{
    QString text;
    qsizetype i = *at + 1;
    for (; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u'"') {
            *at = i + 1;
            return text;
        }
        if (c == u'\\' && i + 1 < line.size()) {
            const QChar escaped = line.at(++i);
            if (escaped == u'\\' || escaped == u'"') {
                text += escaped;
            } else {
                // Not an escape the format knows: the backslash stays.
                text += c;
                text += escaped;
            }
            continue;
        }
        text += c;
    }
    fail(QStringLiteral("a string has no closing quote."));
}

RegValue Parser::parseData(const QString &data)
{
    RegValue value;
    if (data.startsWith(u'"')) {
        qsizetype at = 0;
        value.type = ValueType::String;
        value.string = parseQuoted(data, &at);
        if (!data.mid(at).trimmed().isEmpty())
            fail(QStringLiteral("unexpected text after the string."));
        return value;
    }
    if (data.startsWith(QLatin1StringView("dword:"), Qt::CaseInsensitive)) {
        const QString digits = data.mid(6).trimmed();
        bool ok = false;
        value.type = ValueType::DWord;
        value.dword = digits.toUInt(&ok, 16);
        if (!ok || digits.size() > 8)
            fail(QStringLiteral("\"%1\" is not a DWORD of up to eight hex digits.").arg(digits));
        return value;
    }
    if (!data.startsWith(QLatin1StringView("hex"), Qt::CaseInsensitive))
        fail(QStringLiteral("unknown value data \"%1\".").arg(data));

    const qsizetype colon = data.indexOf(u':');
    if (colon < 0)
        fail(QStringLiteral("hex data without \":\"."));
    const QString kind = data.left(colon).toLower();
    int type = 3;
    if (kind != QLatin1StringView("hex")) {
        bool ok = false;
        if (kind.startsWith(QLatin1StringView("hex(")) && kind.endsWith(u')'))
            type = kind.mid(4, kind.size() - 5).toInt(&ok, 16);
        if (!ok)
            fail(QStringLiteral("unknown value data \"%1\".").arg(kind));
    }
    const QByteArray bytes = parseHex(data.mid(colon + 1));
    switch (type) {
    case 1:
        value.type = ValueType::String;
        value.string = decodeStrings(bytes);
        if (value.string.endsWith(QChar(0)))
            value.string.chop(1);
        break;
    case 3:
        value.type = ValueType::Binary;
        value.binary = bytes;
        break;
    case 4:
        if (bytes.size() != 4)
            fail(QStringLiteral("hex(4): data must be four bytes."));
        value.type = ValueType::DWord;
        value.dword = quint32(quint8(bytes[0])) | quint32(quint8(bytes[1])) << 8 | quint32(quint8(bytes[2])) << 16
                      | quint32(quint8(bytes[3])) << 24;
        break;
    case 7: {
        value.type = ValueType::MultiString;
        QString joined = decodeStrings(bytes);
        // Each string ends with a NUL and one more NUL ends the list.
        if (joined.endsWith(QChar(0)))
            joined.chop(1);
        value.strings = joined.split(QChar(0));
        value.strings.removeLast();
        break;
    }
    default:
        fail(QStringLiteral("values of type hex(%1) are not supported; the hives keep strings, DWORDs, "
                            "multi-strings and binary values.")
                 .arg(type, 0, 16));
    }
    return value;
}

QByteArray Parser::parseHex(QString data)
{
    // Continued on the following lines while a line ends with "\".
    for (;;) {
        data = data.trimmed();
        if (!data.endsWith(u'\\'))
            break;
        data.chop(1);
        if (m_next >= m_lines.size())
            fail(QStringLiteral("the file ends inside continued hex data."));
        data += m_lines.at(m_next++);
    }
    if (data.endsWith(u','))
        data.chop(1);
    QByteArray bytes;
    if (data.isEmpty())
        return bytes;
    for (const QString &piece : data.split(u',')) {
        const QString digits = piece.trimmed();
        bool ok = false;
        const uint byte = digits.toUInt(&ok, 16);
        if (!ok || digits.size() > 2)
            fail(QStringLiteral("\"%1\" is not a hex byte.").arg(digits));
        bytes.append(char(byte));
    }
    return bytes;
}

QString Parser::decodeStrings(const QByteArray &bytes) const
{
    if (m_format == Format::Regedit4)
        return decodeAnsi(bytes);
    if (bytes.size() % 2 != 0)
        fail(QStringLiteral("UTF-16 string data has an odd number of bytes."));
    return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes);
}

} // namespace

QList<RegFileEntry> RegFileReader::parse(const QByteArray &bytes)
{
    return Parser(decodeFile(bytes)).parse();
}
