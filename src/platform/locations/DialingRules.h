#pragma once

#include "Country.h"
#include "DialingLocation.h"

#include <QString>

namespace Locations {

// The two answers of an address translation.
struct TranslatedAddress
{
    // Which rule dialed the number.
    enum class Reach { NotTranslated, Local, LongDistance, International };

    QString dialable;      // what the switch is sent
    QString displayable;   // what may be shown to the user
    Reach reach = Reach::NotTranslated;
    quint32 destinationCountryCode = 0;   // 0 when not translated
};

// Turns canonical numbers ("+1 (416) 555-1234") into the digits to dial
// from one location. A number in the location's own country is dialed by
// the first that applies of: the location's area-code rule for the called
// area code, the same-area rule when the area code is the location's own
// (or the number has none), the long-distance rule; a number in another
// country by the international rule. The outside-line code goes before a
// local call, the long-distance code before a long-distance or international
// one, and the call-waiting code before everything when asked.
class DialingRules
{
public:
    // The option bits of a translation request.
    enum Option : quint32 {
        CancelCallWaiting = 0x2,
        ForceLocal = 0x4,          // dial a number of the own country by the same-area rule
        ForceLongDistance = 0x8,   // dial a number of the own country by the long-distance rule
    };

    DialingRules(DialingLocation location, Country country);

    // Text that is not in canonical form is answered as it stands: it is
    // taken to be dialable already.
    TranslatedAddress translate(const QString &canonical, quint32 options = 0) const;

    const DialingLocation &location() const { return m_location; }
    const Country &country() const { return m_country; }

private:
    DialingLocation m_location;
    Country m_country;
};

} // namespace Locations
