#pragma once

#include <QString>

namespace Registry {

// The four value types the hives keep apart. The numbers are the ones the
// .reg file format uses in hex(n): notation.
enum class ValueType { String = 1, Binary = 3, DWord = 4, MultiString = 7 };

// "REG_SZ", "REG_DWORD", "REG_MULTI_SZ", "REG_BINARY".
QString valueTypeName(ValueType type);
// The reverse of valueTypeName(), any letter case; false for other names.
bool parseValueTypeName(const QString &name, ValueType *type);

} // namespace Registry
