/*
 * Maps the four value types to their REG_ names through one table that is used in both directions.
 */
#include "ValueType.h"

#include <array>

namespace Registry {

namespace {

struct TypeName
{
    ValueType type;
    const char *name;
};

constexpr std::array<TypeName, 4> kTypeNames{{
    {ValueType::String, "REG_SZ"},
    {ValueType::DWord, "REG_DWORD"},
    {ValueType::MultiString, "REG_MULTI_SZ"},
    {ValueType::Binary, "REG_BINARY"},
}};

} // namespace

QString valueTypeName(ValueType type)
{
    for (const TypeName &entry : kTypeNames) {
        if (entry.type == type)
            return QLatin1StringView(entry.name);
    }
    // Reached only for a ValueType value outside the table; the caller then gets an empty name.
    return {};
}

bool parseValueTypeName(const QString &name, ValueType *type)
{
    for (const TypeName &entry : kTypeNames) {
        if (name.compare(QLatin1StringView(entry.name), Qt::CaseInsensitive) == 0) {
            *type = entry.type;
            return true;
        }
    }
    // On no match *type is left as it was.
    return false;
}

} // namespace Registry
