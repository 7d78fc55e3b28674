#include "CountryList.h"

#include "Registry.h"
#include "TelephonyKeys.h"

#include <QCollator>

#include <algorithm>

namespace Locations {

extern const char *const kCountryTable;

namespace {

QList<Country> parseTable()
{
    QList<Country> countries;
    const QStringList lines = QString::fromUtf8(kCountryTable).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        if (line.startsWith(u'#'))
            continue;
        const QStringList f = line.split(u'\t');
        if (f.size() < 7)
            continue;
        countries.append({f[0].toUInt(), f[1], f[6], f[2].toUInt(), f[3], f[4], f[5]});
    }
    return countries;
}

QString stringOr(const Registry::RegistryKey &key, const QString &name, const QString &fallback)
{
    if (!key.hasValue(name) || key.valueType(name) != Registry::ValueType::String)
        return fallback;
    return key.readString(name);
}

std::optional<Country> readCountry(const Registry::RegistryKey &list, const QString &keyName)
{
    bool ok = false;
    const quint32 id = keyName.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    Country country;
    country.id = id;
    const Registry::RegistryKey key = list.openSubKey(keyName, Registry::Access::ReadOnly);
    try {
        country.callingCode = key.readDWord(QStringLiteral("CountryCode"));
    } catch (const Registry::RegistryError &) {
        return std::nullopt;   // no usable calling code: not a country
    }
    const auto builtin = std::find_if(CountryList::builtin().cbegin(), CountryList::builtin().cend(),
                                      [id](const Country &c) { return c.id == id; });
    if (builtin != CountryList::builtin().cend())
        country.region = builtin->region;
    country.name = stringOr(key, QStringLiteral("Name"), QString::number(id));
    country.sameAreaRule = stringOr(key, QStringLiteral("SameAreaRule"), QStringLiteral("G"));
    country.longDistanceRule = stringOr(key, QStringLiteral("LongDistanceRule"), QStringLiteral("FG"));
    country.internationalRule = stringOr(key, QStringLiteral("InternationalRule"), QStringLiteral("00EFG"));
    return country;
}

} // namespace

QString CountryList::keyPath()
{
    return telephonyKeyPath() + QStringLiteral("\\Country List");
}

const QList<Country> &CountryList::builtin()
{
    static const QList<Country> table = parseTable();
    return table;
}

bool CountryList::seedIfMissing()
{
    using namespace Registry;
    if (RegistryKey::exists(Hive::LocalMachine, keyPath()))
        return false;
    RegistryTransaction transaction(Hive::LocalMachine);
    RegistryKey list = RegistryKey::open(Hive::LocalMachine, keyPath(), Access::FullAccess, true);
    for (const Country &country : builtin()) {
        RegistryKey key = list.openSubKey(QString::number(country.id), Access::FullAccess, true);
        key.writeString(QStringLiteral("Name"), country.name);
        key.writeDWord(QStringLiteral("CountryCode"), country.callingCode);
        key.writeString(QStringLiteral("SameAreaRule"), country.sameAreaRule);
        key.writeString(QStringLiteral("LongDistanceRule"), country.longDistanceRule);
        key.writeString(QStringLiteral("InternationalRule"), country.internationalRule);
    }
    transaction.commit();
    return true;
}

QList<Country> CountryList::all()
{
    QList<Country> countries;
    try {
        if (Registry::RegistryKey::exists(Registry::Hive::LocalMachine, keyPath())) {
            const Registry::RegistryKey list = Registry::RegistryKey::open(
                Registry::Hive::LocalMachine, keyPath(), Registry::Access::ReadOnly);
            for (const QString &name : list.subKeyNames()) {
                if (const auto country = readCountry(list, name))
                    countries.append(*country);
            }
        }
    } catch (const Registry::RegistryError &) {
        countries.clear();
    }
    if (countries.isEmpty())
        countries = builtin();
    QCollator collator;
    std::sort(countries.begin(), countries.end(),
              [&collator](const Country &a, const Country &b) { return collator.compare(a.name, b.name) < 0; });
    return countries;
}

std::optional<Country> CountryList::find(quint32 id)
{
    try {
        const QString path = keyPath() + u'\\' + QString::number(id);
        if (Registry::RegistryKey::exists(Registry::Hive::LocalMachine, path)) {
            const Registry::RegistryKey list = Registry::RegistryKey::open(
                Registry::Hive::LocalMachine, keyPath(), Registry::Access::ReadOnly);
            if (const auto country = readCountry(list, QString::number(id)))
                return country;
        }
    } catch (const Registry::RegistryError &) {
        // An unreadable entry is treated as missing.
    }
    const auto builtin = std::find_if(CountryList::builtin().cbegin(), CountryList::builtin().cend(),
                                      [id](const Country &c) { return c.id == id; });
    if (builtin != CountryList::builtin().cend())
        return *builtin;
    return std::nullopt;
}

} // namespace Locations
