#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QStandardItemModel;

namespace Dialing {

// One area-code rule of a location as the rules dialog edits it.
struct AreaCodeRuleRecord
{
    bool deleted = false;   // removed in the dialog; not written back
    QString areaCodeToCall;
    quint32 flags = 0;      // AllPrefixes 0x1, IncludeAreaCode 0x2, DialNumberToDial 0x4
    QString numberToDial;
    QStringList prefixes;   // kept sorted, without duplicates: see addPrefix()

    void addPrefix(const QString &prefix);
};

// A dialing location with its area-code rules.
struct LocationRecord
{
    // The location key as opened: "\SOFTWARE\...\Telephony\Locations\Location1".
    QString keyPath;
    QString name;
    QString areaCode;
    QList<AreaCodeRuleRecord> rules;   // in the order of the rule keys
};

using LocationRecords = QList<LocationRecord>;

// Appends the machine hive's locations that have Name, AreaCode and Country,
// each with its rules. Stops silently at the first error (a rule without
// Flags, a value of an unexpected type), keeping what it has read.
void LoadLocations(LocationRecords &locations);

// Writes back the rules of every location, in array order: the location's
// Rule keys are replaced by its rules not marked deleted, as Rule0, Rule1,
// ... A location without an AreaCodeRules key keeps no rules. Each
// location's rules are replaced in one transaction, so a failure leaves
// that location's old rules in place; the failure is shown in an "Error"
// box and ends the saving (locations saved before it stay saved).
void SaveLocations(const LocationRecords &locations);

// Empties the array.
void FreeLocations(LocationRecords &locations);

// Refills `model` with the machine hive's locations that have a name: one
// row per location, column 0 the name (checkable, checked, the location's
// key name under Qt::UserRole), column 1 the area code. Stops silently at
// the first error.
void FillLocationList(QStandardItemModel &model);

} // namespace Dialing
