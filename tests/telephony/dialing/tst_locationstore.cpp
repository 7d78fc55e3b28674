/*
 * Tests the dialing-location store: reading the current location's dialing values from the
 * registry with their defaults, canonicalizing numbers against that location, loading locations
 * and their area-code rules into records, saving edited records back, and filling a two-column
 * item model. init clears the LocationFixture before every test slot, so each test starts from an
 * empty tree, writes its keys through the fixture, calls the store, then checks records, registry
 * keys or the model. The save tests create a RecordingPresenter before SaveLocations, and the
 * message boxes the save shows are checked through presenter.boxes.
 */
#include "CurrentLocation.h"
#include "LocationFixture.h"
#include "LocationStore.h"
#include "NumberCanonicalizer.h"
#include "RecordingPresenter.h"

#include <QStandardItemModel>
#include <QTest>

using namespace Dialing;
using Registry::RegistryKey;

// Each private slot is one QtTest test; they share no state because init resets the fixture before
// each.
class TestLocationStore : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init before every test slot, so keys written by one test never reach the next.
    void init() { LocationFixture::clear(); }

    void currentLocationDefaults();
    void currentLocationValues();
    void canonicalUsesCurrentLocation();
    void loadLocations();
    void loadStopsAtFirstError();
    void saveRenumbersAndReplaces();
    void saveSkipsLocationWithoutRulesKey();
    void saveFailureKeepsOldRules();
    void fillLocationList();
};

void TestLocationStore::currentLocationDefaults()
{
    // With nothing written, the current location id is 0, the area code "800", the outside-access
    // code empty and the country code "1".
    QCOMPARE(GetCurrentLocationId(), 0u);
    QCOMPARE(DefaultAreaCode(), QStringLiteral("800"));
    QCOMPARE(OutsideAccess(), QString());
    QCOMPARE(DefaultCountryCode(), QStringLiteral("1"));

    // A country without a country-list entry still answers "1".
    LocationFixture::location(3, "Paris", "1", 33);
    // Location 3 names country 33, for which no country entry was written, and its own area code
    // "1" is what DefaultAreaCode returns.
    LocationFixture::setCurrent(3);
    QCOMPARE(DefaultCountryCode(), QStringLiteral("1"));
    QCOMPARE(DefaultAreaCode(), QStringLiteral("1"));
}

void TestLocationStore::currentLocationValues()
{
    // Unlike the Paris case, country 44 has an entry here, so DefaultCountryCode answers "44"
    // rather than "1".
    LocationFixture::country(44, 44);
    RegistryKey key = LocationFixture::location(2, "London", "20", 44);
    key.writeDWord(QStringLiteral("AreaCode"), 161);   // a DWORD reads as its decimal text
    key.writeString(QStringLiteral("OutsideAccess"), QStringLiteral("9"));
    key.writeMultiString(QStringLiteral("LongDistanceAccess"), {QStringLiteral("8")});   // wrong type: default
    key.writeString(QStringLiteral("DisableCallWaiting"), QStringLiteral("*43"));
    LocationFixture::setCurrent(2);

    QCOMPARE(GetCurrentLocationId(), 2u);
    QCOMPARE(DefaultAreaCode(), QStringLiteral("161"));
    QCOMPARE(OutsideAccess(), QStringLiteral("9"));
    // The multi-string written for LongDistanceAccess reads back as an empty string.
    QCOMPARE(LongDistanceAccess(), QString());
    QCOMPARE(DisableCallWaiting(), QStringLiteral("*43"));
    QCOMPARE(DefaultCountryCode(), QStringLiteral("44"));
}

void TestLocationStore::canonicalUsesCurrentLocation()
{
    // Makes the current location answer area code 905 and country code 1, as the expected "+1
    // (905)" results show.
    LocationFixture::northAmericanOffice();
    // A local seven-digit number takes both codes from the current location: "555-1234" becomes
    // "+1 (905) 555-1234".
    QCOMPARE(StringToCanonical(QStringLiteral("555-1234")), QStringLiteral("+1 (905) 555-1234"));
    // An empty country code and a blank area code both fall back to the current location, giving
    // the same result as StringToCanonical.
    QCOMPARE(StringToCanonicalEx(QStringLiteral("555-1234"), QString(), QStringLiteral(" ")),
             QStringLiteral("+1 (905) 555-1234"));
    // Explicit codes win: area code 416 replaces 905 in the result.
    QCOMPARE(StringToCanonicalEx(QStringLiteral("555-1234"), QStringLiteral("1"), QStringLiteral("416")),
             QStringLiteral("+1 (416) 555-1234"));
    // Country code "044" is rejected with a CanonicalError rather than producing a number.
    QVERIFY_THROWS_EXCEPTION(CanonicalError,
                             StringToCanonicalEx(QStringLiteral("555-1234"), QStringLiteral("044"), QString()));
}

void TestLocationStore::loadLocations()
{
    LocationFixture::location(1, "Office", "905", 1);
    // The prefixes {"555", "222", "555"} come back sorted with the duplicate dropped, as {"222",
    // "555"}.
    LocationFixture::rule(1, "Rule0", "416", 0x6, {"555", "222", "555"});
    LocationFixture::rule(1, "Rule1", "647", 0x3);
    LocationFixture::key("Locations\\Location1\\AreaCodeRules\\Rule2").writeDWord("Flags", 1);   // no area code: skipped
    // Location2 has a name but no country, and it is left out of the loaded list.
    LocationFixture::key("Locations\\Location2").writeString("Name", "No country");
    LocationFixture::location(3, "Home", "613", 1);

    LocationRecords locations;
    Dialing::LoadLocations(locations);
    // Only Location1 and Location3 load, in key order; Rule2 of Location1 is also dropped, leaving
    // two rules.
    QCOMPARE(locations.size(), 2);
    // keyPath holds the full path of the location's key under the Telephony Locations key.
    QCOMPARE(locations[0].keyPath,
             QStringLiteral("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Telephony\\Locations\\Location1"));
    QCOMPARE(locations[0].name, QStringLiteral("Office"));
    QCOMPARE(locations[0].rules.size(), 2);
    QCOMPARE(locations[0].rules[0].areaCodeToCall, QStringLiteral("416"));
    QCOMPARE(locations[0].rules[0].flags, 0x6u);
    // numberToDial is read back as "1" for this rule.
    QCOMPARE(locations[0].rules[0].numberToDial, QStringLiteral("1"));
    QCOMPARE(locations[0].rules[0].prefixes, (QStringList{"222", "555"}));
    // A freshly loaded rule is never marked deleted; the flag is only set by the caller before
    // saving.
    QVERIFY(!locations[0].rules[0].deleted);
    QCOMPARE(locations[1].name, QStringLiteral("Home"));
    // A location with no rule keys loads with an empty rule list.
    QVERIFY(locations[1].rules.isEmpty());

    // FreeLocations leaves the list empty.
    FreeLocations(locations);
    QVERIFY(locations.isEmpty());
}

void TestLocationStore::loadStopsAtFirstError()
{
    LocationFixture::location(1, "Office", "905", 1);
    LocationFixture::rule(1, "Rule0", "416", 0x1);
    // Rule1 loses its Flags value; loading stops there, so Location1 keeps only Rule0, Rule2 is
    // never read and Location2 is not loaded.
    LocationFixture::rule(1, "Rule1", "647", 0x1).deleteValue("Flags");
    LocationFixture::rule(1, "Rule2", "289", 0x1);
    LocationFixture::location(2, "Home", "613", 1);

    LocationRecords locations;
    Dialing::LoadLocations(locations);
    // One location with one rule is all that the partial load returns.
    QCOMPARE(locations.size(), 1);
    QCOMPARE(locations[0].rules.size(), 1);
}

void TestLocationStore::saveRenumbersAndReplaces()
{
    LocationFixture::location(1, "Office", "905", 1);
    LocationFixture::rule(1, "Rule0", "416", 0x1);
    LocationFixture::rule(1, "Rule1", "647", 0x1);
    // Rule7 leaves a gap in the numbering of the rule keys.
    LocationFixture::rule(1, "Rule7", "289", 0x1);

    LocationRecords locations;
    Dialing::LoadLocations(locations);
    QCOMPARE(locations[0].rules.size(), 3);
    // Marks the 416 rule deleted, so it is not written back.
    locations[0].rules[0].deleted = true;
    // The empty entry is dropped on save; only "555" is written.
    locations[0].rules[2].prefixes = {QString(), QStringLiteral("555")};
    AreaCodeRuleRecord added;
    added.areaCodeToCall = QStringLiteral("905");
    added.flags = 0x7;
    // A new rule with only an area code and flags set, appended after the loaded ones.
    locations[0].rules.append(added);

    RecordingPresenter presenter;
    Dialing::SaveLocations(locations);
    // A successful save shows no message box.
    QVERIFY(presenter.boxes.isEmpty());

    const RegistryKey rules = LocationFixture::key("Locations\\Location1\\AreaCodeRules");
    // Rules are renumbered from Rule0 in list order, skipping deleted ones: 647 becomes Rule0, 289
    // becomes Rule1, the new 905 rule Rule2, and Rule7 is gone.
    QCOMPARE(rules.subKeyNames(), (QStringList{"Rule0", "Rule1", "Rule2"}));
    QCOMPARE(rules.openSubKey("Rule0", Registry::Access::ReadOnly).readString("AreaCodeToCall"), QStringLiteral("647"));
    const RegistryKey second = rules.openSubKey("Rule1", Registry::Access::ReadOnly);
    QCOMPARE(second.readString("AreaCodeToCall"), QStringLiteral("289"));
    QCOMPARE(second.readMultiString("Prefixes"), QStringList{"555"});
    const RegistryKey third = rules.openSubKey("Rule2", Registry::Access::ReadOnly);
    QCOMPARE(third.readDWord("Flags"), 0x7u);
    // Fields the new record never set are still written: NumberToDial as an empty string and
    // Prefixes as an empty multi-string.
    QCOMPARE(third.readString("NumberToDial"), QString());
    QCOMPARE(third.valueType("Prefixes"), Registry::ValueType::MultiString);
    QVERIFY(third.readMultiString("Prefixes").isEmpty());
}

void TestLocationStore::saveSkipsLocationWithoutRulesKey()
{
    // The fixture location gets no AreaCodeRules key here.
    LocationFixture::location(1, "Office", "905", 1);
    LocationRecords locations;
    Dialing::LoadLocations(locations);
    AreaCodeRuleRecord added;
    added.areaCodeToCall = QStringLiteral("416");
    // The rule appended to this location has nowhere to go because the location has no
    // AreaCodeRules key.
    locations[0].rules.append(added);

    RecordingPresenter presenter;
    Dialing::SaveLocations(locations);
    QVERIFY(presenter.boxes.isEmpty());
    // The save neither creates the AreaCodeRules key nor reports an error.
    QVERIFY(!RegistryKey::exists(Registry::Hive::LocalMachine,
                                 Locations::locationsKeyPath() + QStringLiteral("\\Location1\\AreaCodeRules")));
}

void TestLocationStore::saveFailureKeepsOldRules()
{
    LocationFixture::location(1, "Office", "905", 1);
    LocationFixture::rule(1, "Rule0", "416", 0x1);
    LocationFixture::rule(1, "Rule1", "647", 0x1);
    LocationFixture::location(2, "Home", "613", 1);
    LocationFixture::rule(2, "Rule0", "819", 0x1);

    LocationRecords locations;
    Dialing::LoadLocations(locations);
    QCOMPARE(locations.size(), 2);
    // The hive refuses the second rule's prefixes after the old rule keys
    // are deleted and the first new one is written.
    locations[0].rules[0].areaCodeToCall = QStringLiteral("905");
    // A prefix containing an embedded NUL character, which the hive refuses.
    locations[0].rules[1].prefixes = {QStringLiteral("5") + QChar(0)};
    // Location2's only rule is marked deleted, but the save never reaches Location2.
    locations[1].rules[0].deleted = true;

    RecordingPresenter presenter;
    Dialing::SaveLocations(locations);
    // The failure is reported once, as an error box captioned "Error".
    QCOMPARE(presenter.boxes.size(), 1);
    QCOMPARE(presenter.boxes[0].caption, QStringLiteral("Error"));
    QCOMPARE(presenter.boxes[0].icon, MessagePresenter::Icon::Error);

    LocationRecords after;
    Dialing::LoadLocations(after);
    // After the failure Location1 again holds its original 416 and 647 rules; the 905 edit written
    // before the failure does not remain.
    QCOMPARE(after[0].rules.size(), 2);
    QCOMPARE(after[0].rules[0].areaCodeToCall, QStringLiteral("416"));
    QCOMPARE(after[0].rules[1].areaCodeToCall, QStringLiteral("647"));
    QCOMPARE(after[1].rules.size(), 1);   // the saving stopped before it
}

void TestLocationStore::fillLocationList()
{
    LocationFixture::location(1, "Office", "905", 1);
    // A name made only of spaces, which keeps this location out of the list.
    LocationFixture::location(2, "  ", "613", 1);
    LocationFixture::location(3, "Home", "416", 1);

    QStandardItemModel model;
    // The stale row shows the model is cleared before it is filled.
    model.appendRow(new QStandardItem(QStringLiteral("stale")));
    Dialing::FillLocationList(model);
    // Two rows, Office and Home, each with a name column and an area-code column.
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.item(0, 0)->text(), QStringLiteral("Office"));
    // The name cell is checkable, and Office's cell is checked.
    QCOMPARE(model.item(0, 0)->checkState(), Qt::Checked);
    // Qt::UserRole on the name cell holds the location's key name.
    QCOMPARE(model.item(0, 0)->data(Qt::UserRole).toString(), QStringLiteral("Location1"));
    // The second column holds the location's area code.
    QCOMPARE(model.item(0, 1)->text(), QStringLiteral("905"));
    QCOMPARE(model.item(1, 0)->text(), QStringLiteral("Home"));
}

QTEST_MAIN(TestLocationStore)
#include "tst_locationstore.moc"
