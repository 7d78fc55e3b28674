/*
 * Loads, saves and lists the dialing locations under the Locations key of the machine hive, with
 * each location's area-code rules. LoadLocations builds records of key path, name, area code and
 * rules, which SaveLocations writes back. Only the rule keys are rewritten, in one transaction per
 * location. FillLocationList reads the registry straight into a two-column model. Read failures
 * stop loading or listing but keep what was gathered; save failures are shown through showError.
 */
#include "LocationStore.h"

#include "MessagePresenter.h"
#include "Registry.h"
#include "TelephonyKeys.h"

#include <QStandardItemModel>

#include <algorithm>
#include <optional>

namespace Dialing {

using Registry::Access;
using Registry::Hive;
using Registry::RegistryError;
using Registry::RegistryKey;
using Registry::RegistryTransaction;
using Registry::ValueType;

namespace {

const QString kRulesKey = QStringLiteral("AreaCodeRules");

bool startsWith(const QString &name, const char *prefix)
{
    // Any name beginning with the prefix in any case matches, so "location3" passes for "Location"
    // and "Rule12" for "Rule".
    return name.startsWith(QLatin1StringView(prefix), Qt::CaseInsensitive);
}

// The path as the registry takes it: without the leading separator.
QString openablePath(const QString &keyPath)
{
    // A stored path such as \X\Y opens as X\Y; a path without the separator is used as it stands.
    return keyPath.startsWith(u'\\') ? keyPath.mid(1) : keyPath;
}

// SaveError is a std::runtime_error, so the catch in SaveLocations shows its message.
class SaveError : public std::runtime_error
{
public:
    explicit SaveError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Replaces the rule keys of one location; throws on the first failure, and
// the caller's transaction then takes nothing of it.
void saveRules(RegistryKey &rulesKey, const LocationRecord &location)
{
    // The first pass deletes every existing Rule key; the first deletion that fails throws, naming
    // the full key path.
    for (const QString &name : rulesKey.subKeyNames()) {
        if (!startsWith(name, "Rule"))
            continue;
        try {
            rulesKey.deleteSubKey(name);
        } catch (const RegistryError &) {
            throw SaveError(QStringLiteral("Could not delete key:\r\n%1")
                                .arg(location.keyPath + u'\\' + kRulesKey + u'\\' + name));
        }
    }

    // Kept rules are numbered from Rule0 with no gaps. For example, rules A, B (deleted) and C
    // become Rule0 and Rule1.
    int number = 0;
    for (const AreaCodeRuleRecord &rule : location.rules) {
        if (rule.deleted)
            continue;
        std::optional<RegistryKey> key;
        try {
            key = rulesKey.openSubKey(QStringLiteral("Rule") + QString::number(number), Access::FullAccess, true);
        } catch (const RegistryError &) {
            continue;   // a key that cannot be created takes no number
        }
        ++number;
        key->writeString(QStringLiteral("AreaCodeToCall"), rule.areaCodeToCall);
        key->writeDWord(QStringLiteral("Flags"), rule.flags);
        key->writeString(QStringLiteral("NumberToDial"), rule.numberToDial);
        QStringList prefixes;
        // Empty prefixes are dropped; the rest are written in their order in the record.
        for (const QString &prefix : rule.prefixes) {
            if (!prefix.isEmpty())
                prefixes.append(prefix);
        }
        key->writeMultiString(QStringLiteral("Prefixes"), prefixes);
    }
}

} // namespace

void AreaCodeRuleRecord::addPrefix(const QString &prefix)
{
    // The list must already be sorted without regard to case. lower_bound finds the insertion
    // point, and an entry equal in any case stops the insert. For example, adding "300" to
    // ["212","415"] puts it between them, while adding "212" again does nothing.
    const auto less = [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; };
    const auto at = std::lower_bound(prefixes.begin(), prefixes.end(), prefix, less);
    if (at == prefixes.end() || at->compare(prefix, Qt::CaseInsensitive) != 0)
        prefixes.insert(at, prefix);
}

void LoadLocations(LocationRecords &locations)
{
    try {
        const QStringList names = RegistryKey::open(Hive::LocalMachine, Locations::locationsKeyPath(),
                                                    Access::ReadOnly).subKeyNames();
        for (const QString &name : names) {
            // Only Location subkeys count, and one lacking Name, AreaCode or Country is skipped.
            if (!startsWith(name, "Location"))
                continue;
            // The path is stored with a leading separator; openablePath strips it here and again
            // when saving.
            const QString keyPath = u'\\' + Locations::locationsKeyPath() + u'\\' + name;
            const RegistryKey key = RegistryKey::open(Hive::LocalMachine, openablePath(keyPath), Access::ReadOnly);
            if (!key.hasValue(QStringLiteral("Name")) || !key.hasValue(QStringLiteral("AreaCode"))
                || !key.hasValue(QStringLiteral("Country")))
                continue;
            // Records are appended to what the list already holds; FreeLocations empties it. The
            // location is added before its rules, which attach through last(), so a RegistryError
            // while reading rules keeps the location with the rules read so far.
            locations.append({keyPath, key.readString(QStringLiteral("Name")),
                              key.readString(QStringLiteral("AreaCode")), {}});

            // A location without an AreaCodeRules subkey keeps an empty rule list.
            if (!key.subKeyNames().contains(kRulesKey, Qt::CaseInsensitive))
                continue;
            const RegistryKey rulesKey = key.openSubKey(kRulesKey, Access::ReadOnly);
            for (const QString &ruleName : rulesKey.subKeyNames()) {
                if (!startsWith(ruleName, "Rule"))
                    continue;
                const RegistryKey ruleKey = rulesKey.openSubKey(ruleName, Access::ReadOnly);
                // A rule without AreaCodeToCall is skipped. NumberToDial is optional, and Prefixes
                // is read only when it is a multi-string.
                if (!ruleKey.hasValue(QStringLiteral("AreaCodeToCall")))
                    continue;
                AreaCodeRuleRecord rule;
                rule.areaCodeToCall = ruleKey.readString(QStringLiteral("AreaCodeToCall"));
                rule.flags = ruleKey.readDWord(QStringLiteral("Flags"));
                if (ruleKey.hasValue(QStringLiteral("NumberToDial")))
                    rule.numberToDial = ruleKey.readString(QStringLiteral("NumberToDial"));
                if (ruleKey.hasValue(QStringLiteral("Prefixes"))
                    && ruleKey.valueType(QStringLiteral("Prefixes")) == ValueType::MultiString) {
                    // Passing through addPrefix sorts the loaded prefixes and removes duplicates,
                    // whatever order they were stored in.
                    for (const QString &prefix : ruleKey.readMultiString(QStringLiteral("Prefixes")))
                        rule.addPrefix(prefix);
                }
                locations.last().rules.append(rule);
            }
        }
    } catch (const RegistryError &) {
        // Loading ends here; what was read stays.
    }
}

void SaveLocations(const LocationRecords &locations)
{
    try {
        for (const LocationRecord &location : locations) {
            // Only locations whose AreaCodeRules key already exists are saved; none is created
            // here.
            const QString rulesPath = openablePath(location.keyPath) + u'\\' + kRulesKey;
            if (!RegistryKey::exists(Hive::LocalMachine, rulesPath))
                continue;
            RegistryKey rulesKey = RegistryKey::open(Hive::LocalMachine, rulesPath, Access::FullAccess);
            // commit is reached only when saveRules returns. A throw skips it, and the catch below
            // ends the whole loop, so later locations are not saved.
            RegistryTransaction transaction(Hive::LocalMachine);
            saveRules(rulesKey, location);
            transaction.commit();
        }
    } catch (const std::runtime_error &e) {
        showError(QString::fromUtf8(e.what()));
    }
}

void FreeLocations(LocationRecords &locations)
{
    locations.clear();
}

void FillLocationList(QStandardItemModel &model)
{
    // clear drops the old rows and headers, so the headers are set again on every fill.
    model.clear();
    model.setHorizontalHeaderLabels({QStringLiteral("Location"), QStringLiteral("Area Code")});
    try {
        const RegistryKey locationsKey = RegistryKey::open(Hive::LocalMachine, Locations::locationsKeyPath(),
                                                           Access::ReadOnly);
        for (const QString &name : locationsKey.subKeyNames()) {
            if (!startsWith(name, "Location"))
                continue;
            const RegistryKey key = locationsKey.openSubKey(name, Access::ReadOnly);
            const QString locationName = key.readString(QStringLiteral("Name"));
            // Unlike LoadLocations, a location here needs only a non-blank Name.
            if (locationName.trimmed().isEmpty())
                continue;
            auto *caption = new QStandardItem(locationName);
            caption->setCheckable(true);
            caption->setCheckState(Qt::Checked);
            caption->setEditable(false);
            // The caption starts checked, and it holds the subkey name, such as "Location1", under
            // Qt::UserRole.
            caption->setData(name, Qt::UserRole);
            auto *areaCode = new QStandardItem(key.readString(QStringLiteral("AreaCode")));
            areaCode->setEditable(false);
            model.appendRow({caption, areaCode});
        }
    } catch (const RegistryError &) {
        // The list ends here.
    }
}

} // namespace Dialing
