#pragma once

#include <QString>

#include <stdexcept>

namespace Dialing {

// A default country or area code that canonicalisation cannot work with.
// what() is the text shown to the user.
class CanonicalError : public std::runtime_error
{
public:
    explicit CanonicalError(const QString &message);
};

// Defaults for the parts of a number its text does not give.
struct CanonicalDefaults
{
    QString countryCode;
    QString areaCode;
};

// Turns a telephone number as a person typed or copied it into the
// canonical form "+country (area) local", or "+country local" for closed
// numbering: "1 (800) 555 1234 x 22" -> "+1 (800) 555-1234". Anything after
// the 21st digit, and an extension written as "ext", "x", "/" or "\", is cut
// off. Never fails: text that is no number still gives a canonical string
// built from the defaults.
QString canonicalNumber(const QString &number, const CanonicalDefaults &defaults);

// Checks defaults given by a caller and reduces them to their digits without
// leading zeros ("044" -> "44"). Throws CanonicalError with "Invalid Default
// Country Code Specified" when the country has no numbering format, "Required
// Default Area Code Missing" when it has area codes and none was given, and
// "Invalid Default Area Code Specified" for an area code longer than four.
CanonicalDefaults checkedDefaults(const QString &countryCode, const QString &areaCode);

// True when neither default is given; callers then use the current dialing
// location's instead of checkedDefaults().
bool defaultsAreBlank(const QString &countryCode, const QString &areaCode);

} // namespace Dialing

namespace Dialing {

// canonicalNumber() with the current dialing location's country and area
// code as defaults. Never fails.
QString StringToCanonical(const QString &number);

// canonicalNumber() with the given defaults, checked by checkedDefaults();
// with both blank, the current location's, as StringToCanonical(). Throws
// CanonicalError.
QString StringToCanonicalEx(const QString &number, const QString &countryCode, const QString &areaCode);

} // namespace Dialing
