/*
 * Reads the bytes of a .reg file into a list of RegFileEntry instructions. decodeFile chooses
 * UTF-16LE, UTF-16BE or UTF-8 from a byte-order mark; with no mark it reads ANSI. Parser then goes
 * through the lines in order. The header sets the format, which later decides how hex(1) and
 * hex(7) bytes are decoded. Each [key] line sets the current key that the value lines after it
 * belong to, and parseHex may use up further lines to follow "\" continuations. Every fault throws
 * ToolError at once, so a caller gets either the whole list or an exception.
 */
#include "RegFileReader.h"

#include "ToolError.h"

#include <QStringDecoder>

#include <algorithm>
#include <optional>

using Registry::ValueType;

namespace {

enum class Format { Regedit4, Version5 };

// REGEDIT4 files and their hex(7): data are in the ANSI code page; UTF-8
// when they are valid UTF-8, else taken as Latin-1.
QString decodeAnsi(const QByteArray &bytes)
{
    // Stateless, so each call decodes only the bytes it is given and nothing is carried over from
    // an earlier call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    // hasError is checked after decode because the decoder records a bad sequence rather than
    // stopping on it; Latin-1 maps every byte, so this fallback cannot fail.
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// Decodes text that must be valid in its encoding; a fault is reported with
// the number of the line it is on.
QString decodeStrict(QStringDecoder::Encoding encoding, QByteArrayView bytes)
{
    const auto decode = [encoding](QByteArrayView bytes) {
        QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(bytes);
        // The UTF-16 decoder lets lone surrogates through.
        return decoder.hasError() || !text.isValidUtf16() ? std::optional<QString>() : std::optional<QString>(text);
    };
    // The whole text is tried first; the line search below runs only to name the line of a fault.
    if (const std::optional<QString> text = decode(bytes))
        return *text;
    // A UTF-16 code unit is two bytes, so the scan steps two bytes at a time and the line feed is
    // matched in the byte order of the encoding.
    const qsizetype unit = encoding == QStringDecoder::Utf8 ? 1 : 2;
    const QByteArray lineFeed = encoding == QStringDecoder::Utf8      ? QByteArray("\n")
                                : encoding == QStringDecoder::Utf16LE ? QByteArray("\n\0", 2)
                                                                      : QByteArray("\0\n", 2);
    int line = 1;
    qsizetype start = 0;
    for (qsizetype at = 0; at < bytes.size(); at += unit) {
        const bool last = at + unit >= bytes.size();
        if (!last && bytes.sliced(at, unit) != lineFeed)
            continue;
        // The last piece runs to the end of the data, so a final line with no line feed is checked
        // as well.
        if (!decode(bytes.sliced(start, (last ? bytes.size() : at + unit) - start)))
            break;
        start = at + unit;
        ++line;
    }
    throw ToolError(QStringLiteral("Line %1 of the file: the text is not valid %2.")
                        .arg(line)
                        .arg(encoding == QStringDecoder::Utf8 ? QStringLiteral("UTF-8") : QStringLiteral("UTF-16")));
}

QString decodeFile(const QByteArray &bytes)
{
    // The byte-order mark is removed before decoding so that it does not become a character of the
    // first line.
    if (bytes.startsWith("\xff\xfe"))
        return decodeStrict(QStringDecoder::Utf16LE, QByteArrayView(bytes).sliced(2));
    if (bytes.startsWith("\xfe\xff"))
        return decodeStrict(QStringDecoder::Utf16BE, QByteArrayView(bytes).sliced(2));
    if (bytes.startsWith("\xef\xbb\xbf"))
        return decodeStrict(QStringDecoder::Utf8, QByteArrayView(bytes).sliced(3));
    return decodeAnsi(bytes);
}

bool isHexNumber(const QString &digits, qsizetype maxDigits)
{
    // Empty digits and any digit count above maxDigits are refused, so dword: takes at most eight
    // digits and a byte at most two.
    return !digits.isEmpty() && digits.size() <= maxDigits && std::all_of(digits.begin(), digits.end(), [](QChar c) {
        return c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f');
    });
}

// Reads one line after another, joining "\" continuations of hex data.
class Parser
{
public:
    explicit Parser(const QString &text)
        : m_lines(text.split(u'\n'))
    {
        // CR LF ends become plain lines here; a CR that is left over inside a line is refused
        // later by parse.
        for (QString &line : m_lines) {
            if (line.endsWith(u'\r'))
                line.chop(1);
        }
    }

    // Meant to be called once: it moves m_next forward and appends to m_entries.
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
    // m_next can also be moved forward by parseHex, so a continued hex value uses up its lines
    // within a single pass of this loop.
    while (m_next < m_lines.size()) {
        // Set before the line is handled so that fail reports the number of the line now being
        // read.
        m_lineNumber = int(m_next + 1);
        const QString line = m_lines.at(m_next++).trimmed();
        // Whether the format allows line breaks of a lone CR is not certain,
        // so such a file is refused rather than read as something else.
        if (line.contains(u'\r'))
            fail(QStringLiteral("a line ends with a carriage return alone; the lines of a registry file end with "
                                "CR LF or LF."));
        // Blank lines and comments are skipped before the header check, so they may come before
        // the header.
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        // The first line with content must be the header, and only the first one is taken as the
        // header; a second header line further down is reported as unexpected text.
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
    // The brackets are removed. A leading "-" is checked after that, so "[-HKCU\\A]" deletes
    // HKCU\A.
    QString name = line.mid(1, line.size() - 2);
    if (name.contains(QChar(0)))
        fail(QStringLiteral("a key name cannot contain a NUL character."));
    const bool remove = name.startsWith(u'-');
    if (remove)
        name.remove(0, 1);
    // A hive-only name such as "[HKCU]" parses to an empty path; deleting one is refused later by
    // the importer, not here.
    const std::optional<KeyPath> key = KeyPath::parse(name);
    if (!key)
        fail(QStringLiteral("\"%1\" is not a key of HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE.").arg(name));
    RegFileEntry entry;
    entry.action = remove ? RegFileEntry::Action::DeleteKey : RegFileEntry::Action::OpenKey;
    entry.key = *key;
    entry.line = m_lineNumber;
    // Both opening and deleting a key are recorded, so the importer sees them in file order.
    m_entries.append(entry);
    // Values after a deleted key belong to no key.
    m_key = remove ? std::nullopt : key;
}

// Every value entry copies the current key, which is why a value with no open key before it is a
// fault.
void Parser::parseValue(const QString &line)
{
    if (!m_key)
        fail(QStringLiteral("a value that belongs to no key."));
    RegFileEntry entry;
    entry.key = *m_key;
    entry.line = m_lineNumber;

    // "@" is the default value and keeps an empty name; a quoted name could also be empty, and it
    // would then name that same default value.
    qsizetype at = 0;
    if (line.startsWith(u'@'))
        at = 1;
    else
        entry.name = parseQuoted(line, &at);
    if (entry.name.contains(QChar(0)))
        fail(QStringLiteral("a value name cannot contain a NUL character."));
    const QString rest = line.mid(at).trimmed();
    if (!rest.startsWith(u'='))
        fail(QStringLiteral("expected \"=\" after the value name."));
    const QString data = rest.mid(1).trimmed();
    // Only a bare "-" deletes a value; a quoted "-" is parsed as the string "-".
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
    // Starts one character past *at, which is taken to be the position of the opening quote.
    qsizetype i = *at + 1;
    for (; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u'"') {
            *at = i + 1;
            return text;
        }
        // A backslash as the last character is not treated as an escape, so it is kept as an
        // ordinary character and the loop then ends without finding a closing quote.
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
        // Anything other than blanks after the closing quote is refused, so "a"b is not read as a
        // value.
        value.string = parseQuoted(data, &at);
        if (!data.mid(at).trimmed().isEmpty())
            fail(QStringLiteral("unexpected text after the string."));
        return value;
    }
    if (data.startsWith(QLatin1StringView("dword:"), Qt::CaseInsensitive)) {
        const QString digits = data.mid(6).trimmed();
        value.type = ValueType::DWord;
        // Converted before the digits are checked; if the check fails, fail throws and this value
        // is never used. For example, "dword:000000ff" gives 255.
        value.dword = digits.toUInt(nullptr, 16);
        if (!isHexNumber(digits, 8))
            fail(QStringLiteral("\"%1\" is not a DWORD of up to eight hex digits.").arg(digits));
        return value;
    }
    if (!data.startsWith(QLatin1StringView("hex"), Qt::CaseInsensitive))
        fail(QStringLiteral("unknown value data \"%1\".").arg(data));

    const qsizetype colon = data.indexOf(u':');
    if (colon < 0)
        fail(QStringLiteral("hex data without \":\"."));
    const QString kind = data.left(colon).toLower();
    // Plain "hex:" means type 3, which is binary.
    int type = 3;
    if (kind != QLatin1StringView("hex")) {
        // For example, "hex(7)" gives the number "7": the text between the four characters "hex("
        // and the closing ")".
        const QString number = kind.mid(4, kind.size() - 5);
        // The number is hexadecimal, so hex(b) is type 11. Such a type passes this check and is
        // then refused by the default case below.
        const bool ok = kind.startsWith(QLatin1StringView("hex(")) && kind.endsWith(u')') && isHexNumber(number, 8);
        if (ok)
            type = int(number.toUInt(nullptr, 16));
        else
            fail(QStringLiteral("unknown value data \"%1\".").arg(kind));
    }
    const QByteArray bytes = parseHex(data.mid(colon + 1));
    switch (type) {
    // Type 1 data is decoded with the format of the file and loses one trailing NUL, which is the
    // terminator the writer leaves in hex(1) strings.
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
        // Little-endian: the bytes 78,56,34,12 give 0x12345678.
        value.dword = quint32(quint8(bytes[0])) | quint32(quint8(bytes[1])) << 8 | quint32(quint8(bytes[2])) << 16
                      | quint32(quint8(bytes[3])) << 24;
        break;
    case 7: {
        value.type = ValueType::MultiString;
        // Each string ends with a NUL and one more NUL ends the list; either
        // may be missing at the end of the data.
        value.strings = decodeStrings(bytes).split(QChar(0));
        // split always returns at least one element, so last() is safe here. For example,
        // "a\0b\0\0" splits into a, b, "", "", and the two removals leave a and b. Empty data
        // leaves an empty list.
        if (value.strings.last().isEmpty())
            value.strings.removeLast();
        if (!value.strings.isEmpty() && value.strings.last().isEmpty())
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

// The data is taken by value because continuation lines are added to this copy.
QByteArray Parser::parseHex(QString data)
{
    // Continued on the following lines while a line ends with "\".
    for (;;) {
        data = data.trimmed();
        if (!data.endsWith(u'\\'))
            break;
        data.chop(1);
        // The split of a file that ends in a line break ends with an empty piece.
        if (m_next >= m_lines.size() || (m_next == m_lines.size() - 1 && m_lines.at(m_next).isEmpty()))
            fail(QStringLiteral("the file ends inside continued hex data."));
        // Blank only after trimming: a line of spaces also ends continued data with an error, and
        // the error names that line.
        if (m_lines.at(m_next).trimmed().isEmpty()) {
            m_lineNumber = int(m_next + 1);
            fail(QStringLiteral("continued hex data is followed by an empty line."));
        }
        // The continuation line is added untrimmed; the next pass trims the whole joined text
        // again.
        data += m_lines.at(m_next++);
    }
    // One trailing comma is allowed, as in "hex:01,02,"; an empty piece anywhere else fails the
    // byte check.
    if (data.endsWith(u','))
        data.chop(1);
    QByteArray bytes;
    if (data.isEmpty())
        return bytes;
    // Every piece must be one or two hex digits, so "1,a0" gives the bytes 01 and a0, and "100" is
    // refused.
    for (const QString &piece : data.split(u',')) {
        const QString digits = piece.trimmed();
        if (!isHexNumber(digits, 2))
            fail(QStringLiteral("\"%1\" is not a hex byte.").arg(digits));
        bytes.append(char(digits.toUInt(nullptr, 16)));
    }
    return bytes;
}

QString Parser::decodeStrings(const QByteArray &bytes) const
{
    // REGEDIT4 string data uses the same rule as a REGEDIT4 file with no byte-order mark: UTF-8
    // when it is valid, otherwise Latin-1.
    if (m_format == Format::Regedit4)
        return decodeAnsi(bytes);
    // In a Version 5 file, string data is always UTF-16LE, whichever encoding the file text itself
    // used.
    if (bytes.size() % 2 != 0)
        fail(QStringLiteral("UTF-16 string data has an odd number of bytes."));
    QStringDecoder decoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError() || !text.isValidUtf16())
        fail(QStringLiteral("the string data is not valid UTF-16."));
    return text;
}

} // namespace

// The decoding faults (named by line) and the parse faults both surface here as ToolError.
QList<RegFileEntry> RegFileReader::parse(const QByteArray &bytes)
{
    return Parser(decodeFile(bytes)).parse();
}
