#pragma once

#include <QString>

#include <functional>

namespace Dialing {

// A number to dial with its dial options, as the call actions hand it over.
// TranslateNumber() updates it: the flags the call is then placed with, and
// the number the call records as dialed.
struct DialRequest
{
    QString number;
    bool cancelCallWaiting = false;
    bool forceLocal = false;
    bool forceLongDistance = false;
    bool forceOutsideLine = false;
    bool internal = false;   // the number is an internal extension
};

// The client settings TranslateNumber() reads, at the moment of use. Reads
// may throw; the number is then dialed as entered.
class DialingSettings
{
public:
    virtual ~DialingSettings() = default;
    virtual QString internalAddressExceptions() const = 0;   // "Internal Address Exceptions"
    virtual int internalAddressMaximumDigits() const = 0;    // "Internal Address Maximum Digits"
    virtual QString esnCode() const = 0;                     // "ESN Code"
    virtual bool externalNoSpecPrefix() const = 0;           // "External No Spec Prefix"
    virtual bool externalNoSpecPrefixLD() const = 0;         // "External No Spec Prefix LD"
};

// The address a number is dialed on.
struct DialingAddress
{
    bool internal = false;   // the address's "internal" flag: a line of the office switch
    // The address's translation of a canonical number into a dialable string
    // (card, LINETRANSLATEOPTION_* bits); empty when the address offers none.
    // May throw.
    std::function<QString(const QString &canonical, quint32 card, quint32 options)> translateAddress;
};

// The string to dial for `request` on `address`. An ESN number, an internal
// extension (at most "Internal Address Maximum Digits" digits on an internal
// address) and an exception forced to the outside line skip the address's
// translation; any other number is canonicalised, translated by the address
// and, on an address not marked internal, stripped of the location's access
// codes as the "External No Spec Prefix" settings ask. Never fails: on any
// error the number is dialed as entered.
QString TranslateNumber(DialRequest &request, const DialingAddress &address, const DialingSettings &settings);

// The access codes of a dialing location.
struct AccessCodes
{
    QString outsideAccess;
    QString longDistanceAccess;
    QString disableCallWaiting;
};

// Removes the outside-line and/or long-distance code from the start of a
// dialable string (first or second character), leaving a call-waiting code
// where it was. The longer of the two access codes is tried first, and only
// one of them is removed.
QString StripDialingPrefixes(const QString &dialable, bool stripOutside, bool stripLongDistance,
                             const AccessCodes &codes);

// As above, with the current dialing location's codes.
QString StripDialingPrefixes(const QString &dialable, bool stripOutside, bool stripLongDistance);

// True when the whole of `text` fits `pattern`: "*" any run of characters,
// "?" any one character, anything else itself (letter case counts).
bool matchesPattern(const QString &text, const QString &pattern);

// Splits a comma-separated setting into its entries: commas and spaces
// separate, double quotes group ("a b" is one entry), and an empty entry
// between two commas is kept.
QStringList splitCommaText(const QString &text);

} // namespace Dialing
