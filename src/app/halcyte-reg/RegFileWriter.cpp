/*
 * Builds a .reg file as text in m_text and encodes it only when bytes() is called. The constructor
 * writes the header; each addKey opens a section, and each addValue that follows writes one value
 * line, or a wrapped hex line. The format set at construction decides the header, how string data
 * is encoded and the final encoding, so keys and values should be added in the order they are to
 * appear.
 */
#include "RegFileWriter.h"

#include <QStringEncoder>

using Registry::ValueType;

namespace {

constexpr qsizetype kLineWidth = 80;

QString quoted(const QString &text)
{
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'"', QStringLiteral("\\\""));
    return u'"' + escaped + u'"';
}

QString nameField(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("@") : quoted(name);
}

// These characters could not survive being read back line by line, so a string holding any of them
// is written as hex(1) instead.
bool quotable(const QString &text)
{
    return !text.contains(u'\r') && !text.contains(u'\n') && !text.contains(QChar(0));
}

} // namespace

RegFileWriter::RegFileWriter(Format format)
    : m_format(format)
{
    // Every line ends in CR LF, and addKey begins with a blank line, so each key comes after an
    // empty line.
    m_text = format == Format::Version5 ? QStringLiteral("Windows Registry Editor Version 5.00\r\n")
                                        : QStringLiteral("REGEDIT4\r\n");
}

void RegFileWriter::addKey(const QString &fullName)
{
    m_text += QStringLiteral("\r\n[") + fullName + QStringLiteral("]\r\n");
}

void RegFileWriter::addValue(const QString &name, const RegValue &value)
{
    const QString prefix = nameField(name) + u'=';
    switch (value.type) {
    case ValueType::String:
        // For hex(1), only the list terminator is removed, which is 2 bytes in UTF-16 and 1 in
        // UTF-8. The string keeps its own NUL: "a\nb" in Version 5 becomes 8 bytes ending in
        // 00,00, and the reader chops that NUL again.
        if (quotable(value.string))
            m_text += prefix + quoted(value.string) + QStringLiteral("\r\n");
        else
            addHex(prefix + QStringLiteral("hex(1):"), encodeStrings({value.string}).chopped(
                                                           m_format == Format::Version5 ? 2 : 1));
        break;
    // The value is always eight zero-padded hex digits: 255 is written as dword:000000ff.
    case ValueType::DWord:
        m_text += prefix + QStringLiteral("dword:") + QStringLiteral("%1").arg(value.dword, 8, 16, QChar(u'0'))
                  + QStringLiteral("\r\n");
        break;
    case ValueType::MultiString:
        addHex(prefix + QStringLiteral("hex(7):"), encodeStrings(value.strings));
        break;
    case ValueType::Binary:
        addHex(prefix + QStringLiteral("hex:"), value.binary);
        break;
    }
}

QByteArray RegFileWriter::bytes() const
{
    // A blank line ends the last key, as the registry editor writes it.
    const QString text = m_text + QStringLiteral("\r\n");
    if (m_format == Format::Regedit4)
        return text.toUtf8();
    QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    return encoder.encode(text);
}

void RegFileWriter::addHex(const QString &prefix, const QByteArray &bytes)
{
    // Each byte takes three characters ("0a,"), and the last byte has no comma.
    QString line = prefix;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        QString piece = QString::fromLatin1(QByteArray(1, bytes.at(i)).toHex());
        if (i + 1 < bytes.size())
            piece += u',';
        // Room for the continuation mark at the end of the line.
        if (line.size() + piece.size() + 1 > kLineWidth && line.size() > 2) {
            m_text += line + QStringLiteral("\\\r\n");
            // A continuation line starts with two spaces. The test above requires more than those
            // two characters before breaking, so each line gets at least one byte even when the
            // prefix alone is too long.
            line = QStringLiteral("  ");
        }
        line += piece;
    }
    m_text += line + QStringLiteral("\r\n");
}

// Each string followed by a NUL, and one more NUL ending the list (so a
// single string gets its terminator, which callers may drop).
QByteArray RegFileWriter::encodeStrings(const QStringList &strings) const
{
    // ["a","b"] becomes a\0b\0\0, and an empty list becomes a single \0.
    QString joined;
    for (const QString &string : strings)
        joined += string + QChar(0);
    joined += QChar(0);
    if (m_format == Format::Regedit4)
        return joined.toUtf8();
    // No byte-order mark here, unlike in bytes(): these bytes are data inside the file, not the
    // start of the file.
    QStringEncoder encoder(QStringEncoder::Utf16LE);
    return encoder.encode(joined);
}
