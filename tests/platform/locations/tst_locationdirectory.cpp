/*
 * Tests LocationDirectory, CountryList, AddressTranslator and translateCanonicalAddress against
 * telephony settings stored under the LocalMachine registry hive through the Registry wrapper.
 * init runs before every test and deletes the Telephony key when it exists, so each test starts
 * with no locations, current id 0 and no seeded country list. Some checks read the keys directly
 * to confirm the stored layout: a CurrentID value naming a Location<n> subkey, and countries under
 * their id. Several tests add locations without removing them and rely on init for cleanup.
 */
#include "AddressTranslation.h"
#include "AddressTranslator.h"
#include "CountryList.h"
#include "LocationDirectory.h"
#include "Registry.h"
#include "TapiError.h"
#include "TelephonyKeys.h"

#include <QTest>

using namespace Locations;
using Registry::Access;
using Registry::Hive;
using Registry::RegistryKey;

class TestLocationDirectory : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void addMakesFirstCurrent();
    void updateAndRemove();
    void countryListSeededOnce();
    void translateFromHive();
    void telephonyServiceTranslation();

private:
    static DialingLocation toronto();
};

void TestLocationDirectory::init()
{
    // The existence check avoids opening a missing key; the delete removes locations, countries
    // and CurrentID in one step.
    if (RegistryKey::exists(Hive::LocalMachine, telephonyKeyPath()))
        RegistryKey::open(Hive::LocalMachine, QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion"),
                          Access::FullAccess)
            .deleteSubKey(QStringLiteral("Telephony"));
}

DialingLocation TestLocationDirectory::toronto()
{
    // No id is set here; add assigns one and returns it.
    DialingLocation location;
    location.name = QStringLiteral("Toronto");
    location.countryId = 7001;
    location.areaCode = QStringLiteral("416");
    location.outsideAccess = QStringLiteral("9");
    location.longDistanceAccess = QStringLiteral("8");
    location.disableCallWaiting = QStringLiteral("*70");
    return location;
}

void TestLocationDirectory::addMakesFirstCurrent()
{
    // An empty directory reports 0 as the current id.
    QCOMPARE(LocationDirectory::currentId(), 0u);
    QVERIFY(LocationDirectory::locations().isEmpty());

    // The first location added becomes the current one.
    const quint32 first = LocationDirectory::add(toronto());
    QCOMPARE(LocationDirectory::currentId(), first);

    // What the client's start-up checks: CurrentID names a Location<n> key.
    const RegistryKey locations = RegistryKey::open(Hive::LocalMachine, locationsKeyPath(), Access::ReadOnly);
    // Reads the raw values another client would see, bypassing LocationDirectory.
    const quint32 current = locations.readDWord(QStringLiteral("CurrentID"));
    const RegistryKey key = locations.openSubKey(QStringLiteral("Location%1").arg(current), Access::ReadOnly);
    QCOMPARE(key.readString(QStringLiteral("Name")), QStringLiteral("Toronto"));
    QCOMPARE(key.readString(QStringLiteral("AreaCode")), QStringLiteral("416"));
    QCOMPARE(key.readDWord(QStringLiteral("Country")), 7001u);
    // The AreaCodeRules subkey exists even when the location has no rules.
    QVERIFY(key.subKeyNames().contains(QStringLiteral("AreaCodeRules")));

    DialingLocation second = toronto();
    second.name = QStringLiteral("Ottawa");
    const quint32 secondId = LocationDirectory::add(second);
    QVERIFY(secondId != first);
    // Adding another location leaves the current one unchanged.
    QCOMPARE(LocationDirectory::currentId(), first);
    QCOMPARE(LocationDirectory::locations().size(), 2);
}

void TestLocationDirectory::updateAndRemove()
{
    const quint32 a = LocationDirectory::add(toronto());
    const quint32 b = LocationDirectory::add(toronto());

    // update finds the stored entry by the id carried in the copied location.
    DialingLocation changed = *LocationDirectory::location(b);
    changed.name = QStringLiteral("Home");
    changed.areaCode = QStringLiteral("905");
    LocationDirectory::update(changed);
    QCOMPARE(LocationDirectory::location(b)->name, QStringLiteral("Home"));
    QCOMPARE(LocationDirectory::location(b)->areaCode, QStringLiteral("905"));

    LocationDirectory::remove(a);
    QVERIFY(!LocationDirectory::location(a));
    // Removing the current location makes the remaining one current.
    QCOMPARE(LocationDirectory::currentId(), b);

    // Identifiers are not handed out again.
    const quint32 c = LocationDirectory::add(toronto());
    // Identifiers keep growing after a removal instead of reusing a freed one.
    QVERIFY(c > b);

    LocationDirectory::remove(b);
    LocationDirectory::remove(c);
    // With every location gone, the current id falls back to 0.
    QCOMPARE(LocationDirectory::currentId(), 0u);
}

void TestLocationDirectory::countryListSeededOnce()
{
    // Before seeding, find answers from the built-in table: 44 is found and an unknown id is not.
    QVERIFY(!CountryList::find(999999));
    QCOMPARE(CountryList::find(44)->callingCode, 44u);   // from the built-in table

    // seedIfMissing returns true only when it actually writes, so a second call returns false.
    QVERIFY(CountryList::seedIfMissing());
    QVERIFY(!CountryList::seedIfMissing());
    const RegistryKey uk = RegistryKey::open(Hive::LocalMachine, CountryList::keyPath() + QStringLiteral("\\44"),
                                             Access::FullAccess);
    QCOMPARE(uk.readDWord(QStringLiteral("CountryCode")), 44u);
    QCOMPARE(uk.readString(QStringLiteral("InternationalRule")), QStringLiteral("00EFG"));
    // The seeded hive holds as many countries as the built-in table.
    QCOMPARE(CountryList::all().size(), CountryList::builtin().size());

    // An edited entry in the hive wins over the built-in one.
    RegistryKey(uk).writeString(QStringLiteral("InternationalRule"), QStringLiteral("0044EFG"));
    // After seeding, find reads the hive, so the edited rule replaces the built-in "00EFG".
    QCOMPARE(CountryList::find(44)->internationalRule, QStringLiteral("0044EFG"));
}

void TestLocationDirectory::translateFromHive()
{
    // Translating with no location at all throws LocationError.
    QVERIFY_THROWS_EXCEPTION(LocationError, AddressTranslator::translate(QStringLiteral("+1 (416) 555-1234")));

    const quint32 id = LocationDirectory::add(toronto());
    // The last argument creates the key, so the rule is written by hand as stored keys rather than
    // through LocationDirectory.
    RegistryKey rule = RegistryKey::open(
        Hive::LocalMachine, locationsKeyPath() + QStringLiteral("\\Location%1\\AreaCodeRules\\Rule0").arg(id),
        Access::FullAccess, true);
    rule.writeString(QStringLiteral("AreaCodeToCall"), QStringLiteral("905"));
    rule.writeDWord(QStringLiteral("Flags"), 0x7);
    rule.writeString(QStringLiteral("NumberToDial"), QStringLiteral("1"));
    rule.writeMultiString(QStringLiteral("Prefixes"), {});

    // Without an id, the current location applies, and the hand-written rule gives 9, 1, 905,
    // 5551234.
    QCOMPARE(AddressTranslator::translate(QStringLiteral("+1 (905) 555-1234")).dialable,
             QStringLiteral("919055551234"));
    // An explicit id selects the location; 613 matches no rule and is dialled long distance: 8 1
    // 613 5551234.
    QCOMPARE(AddressTranslator::translate(QStringLiteral("+1 (613) 555-1234"), 0, id).dialable,
             QStringLiteral("816135551234"));

    DialingLocation nowhere = toronto();
    nowhere.countryId = 999999;
    const quint32 lost = LocationDirectory::add(nowhere);
    // A location whose country id is not in the list also throws LocationError.
    QVERIFY_THROWS_EXCEPTION(LocationError, AddressTranslator::translate(QStringLiteral("+1 (416) 555-1234"), 0, lost));
}

void TestLocationDirectory::telephonyServiceTranslation()
{
    try {
        // The service layer reports a missing location as a TapiError with TAPI_E_OPERATIONFAILED
        // rather than a LocationError.
        translateCanonicalAddress(QStringLiteral("+1 (416) 555-1234"), 0, 0);
        QFAIL("translated without a location");
    } catch (const TapiError &e) {
        QCOMPARE(e.code(), TAPI_E_OPERATIONFAILED);
    }

    DialingLocation london;
    london.name = QStringLiteral("London");
    london.countryId = 44;
    london.areaCode = QStringLiteral("20");
    london.outsideAccess = QStringLiteral("9");
    london.longDistanceAccess = QStringLiteral("9");
    // As the only location, London becomes current and is used by the calls below with id 0.
    LocationDirectory::add(london);

    auto info = translateCanonicalAddress(QStringLiteral("+1 (416) 555-1234"), 0, 0);
    // 9 for an outside line, 00 international, then 1, 416 and 5551234.
    QCOMPARE(info->get_DialableString(), QStringLiteral("90014165551234"));
    QCOMPARE(info->get_CurrentCountryCode(), 44);
    QCOMPARE(info->get_DestinationCountryCode(), 1);
    // Result flags combine CANONICAL with the reach of the call.
    QCOMPARE(info->get_TranslationResults(), LINETRANSLATERESULT_CANONICAL | LINETRANSLATERESULT_INTERNATIONAL);

    // ForceLocal drops the area code: 9 then 4960000.
    info = translateCanonicalAddress(QStringLiteral("+44 (161) 496-0000"), 0, LINETRANSLATEOPTION_FORCELOCAL);
    QCOMPARE(info->get_DialableString(), QStringLiteral("94960000"));
    QCOMPARE(info->get_TranslationResults(), LINETRANSLATERESULT_CANONICAL | LINETRANSLATERESULT_LOCAL);

    // A number without a leading + is passed through unchanged and flagged NOTRANSLATION alone.
    info = translateCanonicalAddress(QStringLiteral("2001"), 0, 0);
    QCOMPARE(info->get_DialableString(), QStringLiteral("2001"));
    QCOMPARE(info->get_TranslationResults(), LINETRANSLATERESULT_NOTRANSLATION);
}

QTEST_GUILESS_MAIN(TestLocationDirectory)
#include "tst_locationdirectory.moc"
