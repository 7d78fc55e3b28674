#include "LocationDirectory.h"

#include "Registry.h"
#include "TelephonyKeys.h"

namespace Locations {

using Registry::Access;
using Registry::Hive;
using Registry::RegistryError;
using Registry::RegistryKey;
using Registry::RegistryTransaction;
using Registry::ValueType;

namespace {

const QString kCurrentId = QStringLiteral("CurrentID");
const QString kNextId = QStringLiteral("NextID");
const QString kRulesKey = QStringLiteral("AreaCodeRules");

// A string value as it stands, a DWORD as its decimal text.
QString textValue(const RegistryKey &key, const QString &name)
{
    if (!key.hasValue(name))
        return {};
    if (key.valueType(name) == ValueType::DWord)
        return QString::number(key.readDWord(name));
    return key.readString(name);
}

std::optional<quint32> idOfKey(const QString &keyName)
{
    if (!keyName.startsWith(QStringLiteral("Location"), Qt::CaseInsensitive))
        return std::nullopt;
    bool ok = false;
    const quint32 id = keyName.mid(8).toUInt(&ok);
    return ok ? std::optional<quint32>(id) : std::nullopt;
}

QList<AreaCodeRule> readRules(const RegistryKey &locationKey)
{
    QList<AreaCodeRule> rules;
    if (!locationKey.subKeyNames().contains(kRulesKey, Qt::CaseInsensitive))
        return rules;
    const RegistryKey rulesKey = locationKey.openSubKey(kRulesKey, Access::ReadOnly);
    for (const QString &name : rulesKey.subKeyNames()) {
        if (!name.startsWith(QStringLiteral("Rule"), Qt::CaseInsensitive))
            continue;
        try {
            const RegistryKey key = rulesKey.openSubKey(name, Access::ReadOnly);
            AreaCodeRule rule;
            rule.areaCodeToCall = textValue(key, QStringLiteral("AreaCodeToCall"));
            rule.flags = key.hasValue(QStringLiteral("Flags")) ? key.readDWord(QStringLiteral("Flags")) : 0;
            rule.numberToDial = textValue(key, QStringLiteral("NumberToDial"));
            if (key.hasValue(QStringLiteral("Prefixes"))
                && key.valueType(QStringLiteral("Prefixes")) == ValueType::MultiString)
                rule.prefixes = key.readMultiString(QStringLiteral("Prefixes"));
            rules.append(rule);
        } catch (const RegistryError &) {
            // A damaged rule is skipped; the others still apply.
        }
    }
    return rules;
}

std::optional<DialingLocation> readLocation(const RegistryKey &locations, const QString &keyName)
{
    const auto id = idOfKey(keyName);
    if (!id)
        return std::nullopt;
    try {
        const RegistryKey key = locations.openSubKey(keyName, Access::ReadOnly);
        DialingLocation location;
        location.id = *id;
        location.name = textValue(key, QStringLiteral("Name"));
        location.areaCode = textValue(key, QStringLiteral("AreaCode"));
        location.countryId = key.hasValue(QStringLiteral("Country")) ? key.readDWord(QStringLiteral("Country")) : 0;
        location.outsideAccess = textValue(key, QStringLiteral("OutsideAccess"));
        location.longDistanceAccess = textValue(key, QStringLiteral("LongDistanceAccess"));
        location.disableCallWaiting = textValue(key, QStringLiteral("DisableCallWaiting"));
        location.rules = readRules(key);
        return location;
    } catch (const RegistryError &) {
        return std::nullopt;
    }
}

void writeValues(RegistryKey &key, const DialingLocation &location)
{
    key.writeString(QStringLiteral("Name"), location.name);
    key.writeString(QStringLiteral("AreaCode"), location.areaCode);
    key.writeDWord(QStringLiteral("Country"), location.countryId);
    key.writeString(QStringLiteral("OutsideAccess"), location.outsideAccess);
    key.writeString(QStringLiteral("LongDistanceAccess"), location.longDistanceAccess);
    key.writeString(QStringLiteral("DisableCallWaiting"), location.disableCallWaiting);
}

RegistryKey openLocations(Access access)
{
    return RegistryKey::open(Hive::LocalMachine, locationsKeyPath(), access, access == Access::FullAccess);
}

} // namespace

QString LocationDirectory::keyName(quint32 id)
{
    return locationKeyName(id);
}

QList<DialingLocation> LocationDirectory::locations()
{
    QList<DialingLocation> result;
    try {
        if (!RegistryKey::exists(Hive::LocalMachine, locationsKeyPath()))
            return result;
        const RegistryKey locations = openLocations(Access::ReadOnly);
        for (const QString &name : locations.subKeyNames()) {
            if (const auto location = readLocation(locations, name))
                result.append(*location);
        }
    } catch (const RegistryError &) {
        // An unreadable hive has no locations.
    }
    return result;
}

std::optional<DialingLocation> LocationDirectory::location(quint32 id)
{
    try {
        if (!RegistryKey::exists(Hive::LocalMachine, locationsKeyPath() + u'\\' + keyName(id)))
            return std::nullopt;
        return readLocation(openLocations(Access::ReadOnly), keyName(id));
    } catch (const RegistryError &) {
        return std::nullopt;
    }
}

quint32 LocationDirectory::currentId()
{
    try {
        return openLocations(Access::ReadOnly).readDWord(kCurrentId);
    } catch (const RegistryError &) {
        return 0;
    }
}

void LocationDirectory::setCurrentId(quint32 id)
{
    openLocations(Access::FullAccess).writeDWord(kCurrentId, id);
}

quint32 LocationDirectory::add(const DialingLocation &location)
{
    RegistryKey locations = openLocations(Access::FullAccess);

    // Identifiers are never reused while NextID lives, so a deleted
    // location's number cannot come back with another place's name.
    quint32 id = 1;
    if (locations.hasValue(kNextId) && locations.valueType(kNextId) == ValueType::DWord)
        id = std::max<quint32>(id, locations.readDWord(kNextId));
    const QStringList existing = locations.subKeyNames();
    for (const QString &name : existing) {
        if (const auto other = idOfKey(name))
            id = std::max(id, *other + 1);
    }
    const quint32 current = currentId();
    const bool currentExists = current != 0 && existing.contains(keyName(current), Qt::CaseInsensitive);

    // Reads above, writes below: the writes are one transaction.
    RegistryTransaction transaction(Hive::LocalMachine);
    RegistryKey key = locations.openSubKey(keyName(id), Access::FullAccess, true);
    writeValues(key, location);
    key.openSubKey(kRulesKey, Access::FullAccess, true);
    locations.writeDWord(kNextId, id + 1);
    if (!currentExists)
        locations.writeDWord(kCurrentId, id);
    transaction.commit();
    return id;
}

void LocationDirectory::update(const DialingLocation &location)
{
    RegistryKey key = openLocations(Access::FullAccess).openSubKey(keyName(location.id), Access::FullAccess);
    RegistryTransaction transaction(Hive::LocalMachine);
    writeValues(key, location);
    transaction.commit();
}

void LocationDirectory::remove(quint32 id)
{
    RegistryKey locations = openLocations(Access::FullAccess);
    quint32 successor = 0;
    for (const QString &name : locations.subKeyNames()) {
        const auto other = idOfKey(name);
        if (other && *other != id) {
            successor = *other;
            break;
        }
    }
    const bool wasCurrent = currentId() == id;

    RegistryTransaction transaction(Hive::LocalMachine);
    locations.deleteSubKey(keyName(id));
    if (wasCurrent)
        locations.writeDWord(kCurrentId, successor);
    transaction.commit();
}

} // namespace Locations
