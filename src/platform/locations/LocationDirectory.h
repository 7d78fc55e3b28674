#pragma once

#include "DialingLocation.h"

#include <QList>

#include <optional>

namespace Locations {

// The dialing locations of the machine hive, as the telephony service and
// the Dialing Locations editor see them: Telephony\Locations holds
// CurrentID and NextID, and one key Location<id> per location with Name,
// AreaCode, Country, OutsideAccess, LongDistanceAccess, DisableCallWaiting
// and an AreaCodeRules key with one Rule<n> key per rule.
//
// Reads answer what they can: an unreadable location is left out. Writes
// are transactions and throw Registry::RegistryError when refused.
class LocationDirectory
{
public:
    // Every location, in the order of the hive's keys.
    static QList<DialingLocation> locations();
    static std::optional<DialingLocation> location(quint32 id);

    // CurrentID, or 0 when it cannot be read.
    static quint32 currentId();
    static void setCurrentId(quint32 id);

    // Writes a new location under a fresh identifier (its id is ignored)
    // with an empty AreaCodeRules key, and answers the identifier. The first
    // location, or any while CurrentID names no location, becomes current.
    static quint32 add(const DialingLocation &location);
    // Rewrites the values of an existing location; its rules are untouched.
    static void update(const DialingLocation &location);
    // Deletes the location with its rules. When it was current, the first
    // remaining location becomes current (CurrentID 0 when none is left).
    static void remove(quint32 id);

    static QString keyName(quint32 id);   // "Location<id>"
};

} // namespace Locations
