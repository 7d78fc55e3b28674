#pragma once

#include "Country.h"

#include <QList>

#include <optional>

namespace Locations {

// The countries the telephony service knows, kept in the machine hive under
// Telephony\Country List\<id> (Name, CountryCode, SameAreaRule,
// LongDistanceRule, InternationalRule) and seeded there from a built-in
// table generated from libphonenumber's metadata.
class CountryList
{
public:
    // The built-in table, ordered by region code.
    static const QList<Country> &builtin();

    // Writes the built-in table into the machine hive when the Country List
    // key is missing, in one transaction. Answers whether it wrote. Throws
    // Registry::RegistryError when the hive refuses the write.
    static bool seedIfMissing();

    // The countries of the hive's list, ordered by name; the built-in table
    // while the hive has none.
    static QList<Country> all();

    // The country with this identifier: the hive's entry when it has one
    // with a CountryCode, else the built-in entry, else nothing. Never throws.
    static std::optional<Country> find(quint32 id);

    static QString keyPath();   // SOFTWARE\...\Telephony\Country List
};

} // namespace Locations
