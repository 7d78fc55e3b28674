#pragma once

#include "RegValue.h"

#include <QByteArray>
#include <QString>

// Writes the .reg text format as the Windows registry editor does: keys in
// brackets, each followed by its values and a blank line, CRLF line ends,
// long hex data wrapped with "\" continuations. Version5 files are UTF-16LE
// with a byte-order mark and keep multi-strings as UTF-16LE; REGEDIT4 files
// are UTF-8 and keep them as UTF-8 bytes. Strings holding line breaks or NUL
// characters, which the quoted form cannot carry, are written as hex(1):.
class RegFileWriter
{
public:
    enum class Format { Regedit4, Version5 };

    explicit RegFileWriter(Format format);

    void addKey(const QString &fullName);
    void addValue(const QString &name, const RegValue &value);

    QByteArray bytes() const;

private:
    void addHex(const QString &prefix, const QByteArray &bytes);
    QByteArray encodeStrings(const QStringList &strings) const;

    Format m_format;
    QString m_text;
};
