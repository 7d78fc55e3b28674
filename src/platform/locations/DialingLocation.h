#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace Locations {

// How one area code is dialed from a location, overriding the country's
// same-area and long-distance rules.
struct AreaCodeRule
{
    enum Flag : quint32 {
        AllPrefixes = 0x1,        // otherwise only numbers starting with one of `prefixes`
        IncludeAreaCode = 0x2,
        DialNumberToDial = 0x4,   // dial `numberToDial` before the number
    };

    QString areaCodeToCall;
    quint32 flags = AllPrefixes;
    QString numberToDial;
    QStringList prefixes;

    // True when the rule applies to a local number in `areaCode`.
    bool covers(const QString &areaCode, const QString &localDigits) const;
};

// A dialing location: where the user dials from and the codes the local
// switch needs. Stored as Locations\Location<id> in the machine hive.
struct DialingLocation
{
    quint32 id = 0;
    QString name;
    quint32 countryId = 0;   // a key of the country list
    QString areaCode;
    QString outsideAccess;        // gets an outside line for a local call
    QString longDistanceAccess;   // gets a line for a long-distance or international call
    QString disableCallWaiting;
    QList<AreaCodeRule> rules;
};

} // namespace Locations
