#pragma once

#include <QByteArray>
#include <QStringView>

// Windows code page 1252, the single-byte character set of the older file
// types. Characters it lacks become '?'.
namespace Cp1252 {

// At most `maxChars` characters (all of them for -1), one byte each.
QByteArray encode(QStringView text, qsizetype maxChars = -1);

} // namespace Cp1252
