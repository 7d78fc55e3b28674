/*
 * The namespace builds telephony location data key by key: clear removes the whole Telephony tree,
 * and key opens a path relative to the telephony key with full access. The location, rule, country
 * and setCurrent helpers write the value names that a location needs. northAmericanOffice composes
 * them into one full location.
 */
#pragma once

#include "Registry.h"
#include "TelephonyKeys.h"

#include <QStringList>

// Writes dialing locations straight into the test's machine hive, the way
// the telephony service would have left them.
namespace LocationFixture {

// Deletes the Telephony key from its parent, and only when it exists, so the call is harmless on a
// fresh hive.
inline void clear()
{
    using namespace Registry;
    if (RegistryKey::exists(Hive::LocalMachine, Locations::telephonyKeyPath()))
        RegistryKey::open(Hive::LocalMachine, QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion"),
                          Access::FullAccess)
            .deleteSubKey(QStringLiteral("Telephony"));
}

inline Registry::RegistryKey key(const QString &relative)
{
    return Registry::RegistryKey::open(Registry::Hive::LocalMachine,
                                       Locations::telephonyKeyPath() + u'\\' + relative,
                                       Registry::Access::FullAccess, true);
}

// Returns the opened key so that callers can add further values, as northAmericanOffice does with
// the access codes.
inline Registry::RegistryKey location(int id, const QString &name, const QString &areaCode, quint32 country)
{
    Registry::RegistryKey k = key(QStringLiteral("Locations\\Location%1").arg(id));
    k.writeString(QStringLiteral("Name"), name);
    k.writeString(QStringLiteral("AreaCode"), areaCode);
    k.writeDWord(QStringLiteral("Country"), country);
    return k;
}

// CurrentID sits on the Locations key itself, not on a location.
inline void setCurrent(quint32 id)
{
    key(QStringLiteral("Locations")).writeDWord(QStringLiteral("CurrentID"), id);
}

// Maps a country id to its calling code under Country List, here keyed by id.
inline void country(quint32 id, quint32 callingCode)
{
    key(QStringLiteral("Country List\\%1").arg(id)).writeDWord(QStringLiteral("CountryCode"), callingCode);
}

// Area-code rules live under the location's own AreaCodeRules key, one subkey per rule name.
inline Registry::RegistryKey rule(int location, const QString &ruleName, const QString &areaCode, quint32 flags,
                                  const QStringList &prefixes = {})
{
    Registry::RegistryKey k = key(QStringLiteral("Locations\\Location%1\\AreaCodeRules\\%2").arg(location).arg(ruleName));
    k.writeString(QStringLiteral("AreaCodeToCall"), areaCode);
    k.writeDWord(QStringLiteral("Flags"), flags);
    // Every rule written here dials "1" before the number; only the area code, flags and prefixes
    // vary.
    k.writeString(QStringLiteral("NumberToDial"), QStringLiteral("1"));
    k.writeMultiString(QStringLiteral("Prefixes"), prefixes);
    return k;
}

// The location of the worked examples: country 1, area 905, outside-line
// code 9, long-distance code 8, call-waiting code *70.
inline void northAmericanOffice()
{
    // Clears first so that locations or rules left by an earlier test do not mix with this one.
    clear();
    country(1, 1);
    Registry::RegistryKey k = location(1, QStringLiteral("Office"), QStringLiteral("905"), 1);
    k.writeString(QStringLiteral("OutsideAccess"), QStringLiteral("9"));
    k.writeString(QStringLiteral("LongDistanceAccess"), QStringLiteral("8"));
    k.writeString(QStringLiteral("DisableCallWaiting"), QStringLiteral("*70"));
    setCurrent(1);
}

} // namespace LocationFixture
