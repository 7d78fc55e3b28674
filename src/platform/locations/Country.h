#pragma once

#include <QString>

namespace Locations {

// One entry of the country list: its calling code and how numbers are
// dialed from it. The rules are strings over E (country code), F (area code)
// and G (local number); any other character is dialed as it stands.
struct Country
{
    quint32 id = 0;   // the key under Country List; the calling code for a code's main country
    QString region;   // ISO 3166 code, "" for entries not seeded by us
    QString name;
    quint32 callingCode = 0;
    QString sameAreaRule;       // "G"
    QString longDistanceRule;   // "1FG" in North America, "0FG" in most of Europe
    QString internationalRule;  // "011EFG", "00EFG"
};

} // namespace Locations
