/*
 * Reads the current dialing location from the machine hive at every call. The id comes from
 * Locations\CurrentID, each setting from that location's own key, and the country code through the
 * Country List. Every RegistryError is caught here and turned into the default.
 */
#include "CurrentLocation.h"

#include "Registry.h"
#include "TelephonyKeys.h"

namespace Dialing {

using Registry::Access;
using Registry::Hive;
using Registry::RegistryError;
using Registry::RegistryKey;
using Registry::ValueType;

namespace {

QString currentLocationPath()
{
    // An unreadable CurrentID still forms a path, the one for id 0; if that key is missing, the
    // reads fall back.
    return Locations::locationKeyPath(GetCurrentLocationId());
}

QString currentLocationValue(const QString &name, const QString &fallback)
{
    try {
        const RegistryKey key = RegistryKey::open(Hive::LocalMachine, currentLocationPath(), Access::ReadOnly);
        // A string is returned as stored and a DWORD as decimal text, so a DWORD 212 gives "212";
        // any other type gives the fallback.
        switch (key.valueType(name)) {
        case ValueType::String:
            return key.readString(name);
        case ValueType::DWord:
            return QString::number(key.readDWord(name));
        default:
            return fallback;
        }
    } catch (const RegistryError &) {
        return fallback;
    }
}

} // namespace

quint32 GetCurrentLocationId()
{
    try {
        return RegistryKey::open(Hive::LocalMachine, Locations::locationsKeyPath(), Access::ReadOnly)
            .readDWord(QStringLiteral("CurrentID"));
    } catch (const RegistryError &) {
        return 0;
    }
}

QString DefaultAreaCode()
{
    return currentLocationValue(QStringLiteral("AreaCode"), QStringLiteral("800"));
}

QString OutsideAccess()
{
    return currentLocationValue(QStringLiteral("OutsideAccess"), QString());
}

QString LongDistanceAccess()
{
    return currentLocationValue(QStringLiteral("LongDistanceAccess"), QString());
}

QString DisableCallWaiting()
{
    return currentLocationValue(QStringLiteral("DisableCallWaiting"), QString());
}

QString DefaultCountryCode()
{
    try {
        // Two chained reads: the location's Country value names a Country List subkey, whose
        // CountryCode is returned as decimal. A failure at either step gives "1".
        const quint32 country = RegistryKey::open(Hive::LocalMachine, currentLocationPath(), Access::ReadOnly)
                                    .readDWord(QStringLiteral("Country"));
        const RegistryKey entry = RegistryKey::open(
            Hive::LocalMachine,
            Locations::telephonyKeyPath() + QStringLiteral("\\Country List\\") + QString::number(country),
            Access::ReadOnly);
        return QString::number(entry.readDWord(QStringLiteral("CountryCode")));
    } catch (const RegistryError &) {
        return QStringLiteral("1");
    }
}

} // namespace Dialing
