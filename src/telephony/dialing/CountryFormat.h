#pragma once

#include <QString>
#include <QStringView>

namespace Dialing {

// The national numbering format of one country code: how long its area codes
// and local numbers are. Canonicalisation uses it to find where a country
// code ends and how to split the rest into area code and local number.
struct CountryFormat
{
    const char *code;      // 1 to 3 digits
    bool fixedArea;        // split a run of digits at the area code's maximum length
    bool hasAreaCodes;     // false: closed numbering
    int areaMin;
    int areaMax;
    int localMin;
    int localMax;

    // The shortest national number: area min + local min.
    int minimumNationalLength() const { return areaMin + localMin; }
    QString countryCode() const { return QString::fromLatin1(code); }
};

// The format of a country code: the code is trimmed; codes longer than three
// characters and codes not in the table have none (nullptr). The table is
// searched in its fixed order and the first exact match wins.
const CountryFormat *FindCountryFormat(QStringView code);

// The format used when the default country has none: North America.
const CountryFormat &defaultCountryFormat();

// True for the three-digit codes that are both a country code and a North
// American area code (212, 213, ... 975).
bool isSharedNorthAmericanCode(QStringView code);

// The number of formats in the table (205).
int countryFormatCount();

} // namespace Dialing
