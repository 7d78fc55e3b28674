/*
 * Checks DialingRules::translate against hand-built Toronto and London locations, then checks the
 * built-in country table. Each Country literal gives id, region, name, calling code, and the
 * same-area, long-distance and international patterns. In the expected strings, the international
 * pattern puts the country code where E is, the area code where F is, and the subscriber number
 * where G is. Each translate row gives a canonical number, option flags, the expected dialable
 * string and the expected Reach. The displayable string must equal the dialable one in every row.
 */
#include "CountryList.h"
#include "DialingRules.h"

#include <QTest>

using namespace Locations;

class TestDialingRules : public QObject
{
    Q_OBJECT

private slots:
    void translate_data();
    void translate();
    void builtinCountries_data();
    void builtinCountries();
};

namespace {

// Local calls start with 9 and long-distance and international calls with 8. Example: +1 (613)
// 555-1234 becomes 8, then "1FG" as 1 613 5551234, giving 816135551234. The country id 7001 is
// separate from calling code 1.
DialingRules toronto(QList<AreaCodeRule> rules = {})
{
    DialingLocation location;
    location.id = 1;
    location.name = QStringLiteral("Toronto");
    location.countryId = 7001;
    location.areaCode = QStringLiteral("416");
    location.outsideAccess = QStringLiteral("9");
    location.longDistanceAccess = QStringLiteral("8");
    location.disableCallWaiting = QStringLiteral("*70");
    location.rules = rules;
    return DialingRules(location, {7001, "CA", "Canada", 1, "G", "1FG", "011EFG"});
}

// Both access codes are 9. Example: +44 (161) 496-0000 becomes 9 then "0FG", giving 901614960000;
// a same-area call is just 9 then 79460000.
DialingRules london()
{
    DialingLocation location;
    location.id = 2;
    location.name = QStringLiteral("London");
    location.countryId = 44;
    location.areaCode = QStringLiteral("20");
    location.outsideAccess = QStringLiteral("9");
    location.longDistanceAccess = QStringLiteral("9");
    return DialingRules(location, {44, "GB", "United Kingdom", 44, "G", "0FG", "00EFG"});
}

// Builds a rule for area code 905 with number-to-dial "1"; an empty prefix list combines with the
// flags to decide coverage.
AreaCodeRule rule905(quint32 flags, QStringList prefixes = {})
{
    return {QStringLiteral("905"), flags, QStringLiteral("1"), prefixes};
}

} // namespace

Q_DECLARE_METATYPE(Locations::DialingRules)
Q_DECLARE_METATYPE(Locations::TranslatedAddress::Reach)

void TestDialingRules::translate_data()
{
    QTest::addColumn<DialingRules>("rules");
    QTest::addColumn<QString>("canonical");
    QTest::addColumn<quint32>("options");
    QTest::addColumn<QString>("dialable");
    QTest::addColumn<TranslatedAddress::Reach>("reach");

    using Reach = TranslatedAddress::Reach;
    const Reach local = Reach::Local, ld = Reach::LongDistance, intl = Reach::International;
    const quint32 none = 0;
    // Combines all three rule flags, used by the row that dials the full 1-905 form.
    const quint32 all = AreaCodeRule::AllPrefixes | AreaCodeRule::IncludeAreaCode | AreaCodeRule::DialNumberToDial;

    QTest::newRow("Toronto same area") << toronto() << "+1 (416) 555-1234" << none << "95551234" << local;
    QTest::newRow("Toronto long distance") << toronto() << "+1 (613) 555-1234" << none << "816135551234" << ld;
    QTest::newRow("Toronto international") << toronto() << "+44 (20) 7946-0000" << none << "8011442079460000" << intl;
    // Under the rule, 905 counts as local yet is dialled as 9, then 1, then 905, then 5551234:
    // 919055551234.
    QTest::newRow("Toronto rule for 905") << toronto({rule905(all)}) << "+1 (905) 555-1234" << none
                                          << "919055551234" << local;
    // Without DialNumberToDial, the "1" is left out: 9 905 5551234.
    QTest::newRow("rule without number to dial")
        << toronto({rule905(AreaCodeRule::AllPrefixes | AreaCodeRule::IncludeAreaCode)}) << "+1 (905) 555-1234"
        << none << "99055551234" << local;
    // Without AllPrefixes, the rule covers only the listed prefix 555, which this number has.
    QTest::newRow("rule limited to a prefix, covered")
        << toronto({rule905(AreaCodeRule::IncludeAreaCode, {"555"})}) << "+1 (905) 555-1234" << none
        << "99055551234" << local;
    // Prefix 666 is not listed, so the call falls back to long distance: 8 1 905 6661234.
    QTest::newRow("rule limited to a prefix, not covered")
        << toronto({rule905(AreaCodeRule::IncludeAreaCode, {"555"})}) << "+1 (905) 666-1234" << none
        << "819056661234" << ld;
    // CancelCallWaiting puts *70 in front of everything else, for local and long-distance calls
    // alike.
    QTest::newRow("cancel call waiting first") << toronto() << "+1 (416) 555-1234"
                                               << quint32(DialingRules::CancelCallWaiting) << "*7095551234" << local;
    QTest::newRow("cancel call waiting, long distance") << toronto() << "+1 (613) 555-1234"
                                                        << quint32(DialingRules::CancelCallWaiting)
                                                        << "*70816135551234" << ld;
    // ForceLocal drops the area code of another area and dials 9 5551234.
    QTest::newRow("force local") << toronto() << "+1 (613) 555-1234" << quint32(DialingRules::ForceLocal)
                                 << "95551234" << local;
    QTest::newRow("force long distance") << toronto() << "+1 (416) 555-1234"
                                         << quint32(DialingRules::ForceLongDistance) << "814165551234" << ld;
    // ForceLocal does not apply when the country differs; the call stays international.
    QTest::newRow("force local ignored abroad") << toronto() << "+44 (20) 7946-0000"
                                                << quint32(DialingRules::ForceLocal) << "8011442079460000" << intl;
    // A number with no area code is treated as being in the same area.
    QTest::newRow("no area code is local") << toronto() << "+1 555-1234" << none << "95551234" << local;
    // A number without a leading + is returned unchanged with Reach NotTranslated.
    QTest::newRow("not canonical passes") << toronto() << "5551234" << none << "5551234" << Reach::NotTranslated;

    QTest::newRow("London same area") << london() << "+44 (20) 7946-0000" << none << "979460000" << local;
    QTest::newRow("London long distance") << london() << "+44 (161) 496-0000" << none << "901614960000" << ld;
    QTest::newRow("London international") << london() << "+1 (416) 555-1234" << none << "90014165551234" << intl;
    // Without a parenthesised area code, F is empty: 9, 00, 45, then 33123456. The expected
    // literal is split into two parts only in the source.
    QTest::newRow("closed numbering abroad") << london() << "+45 33-12-34-56" << none << "90045" "33123456" << intl;
}

void TestDialingRules::translate()
{
    QFETCH(DialingRules, rules);
    QFETCH(QString, canonical);
    QFETCH(quint32, options);
    QFETCH(QString, dialable);
    QFETCH(TranslatedAddress::Reach, reach);
    const TranslatedAddress result = rules.translate(canonical, options);
    QCOMPARE(result.dialable, dialable);
    QCOMPARE(result.displayable, dialable);

    QCOMPARE(result.reach, reach);
}

void TestDialingRules::builtinCountries_data()
{
    QTest::addColumn<QString>("region");
    QTest::addColumn<quint32>("id");
    QTest::addColumn<quint32>("callingCode");
    QTest::addColumn<QString>("longDistance");
    QTest::addColumn<QString>("international");

    // US and CA both use calling code 1 but have different ids; in the other rows the id equals
    // the calling code.
    QTest::newRow("US") << "US" << 1u << 1u << "1FG" << "011EFG";
    QTest::newRow("CA") << "CA" << 7001u << 1u << "1FG" << "011EFG";
    QTest::newRow("GB") << "GB" << 44u << 44u << "0FG" << "00EFG";
    QTest::newRow("DE") << "DE" << 49u << 49u << "0FG" << "00EFG";
    QTest::newRow("FR") << "FR" << 33u << 33u << "0FG" << "00EFG";
    QTest::newRow("AU") << "AU" << 61u << 61u << "0FG" << "0011EFG";
    QTest::newRow("JP") << "JP" << 81u << 81u << "0FG" << "010EFG";
}

void TestDialingRules::builtinCountries()
{
    QFETCH(QString, region);
    QFETCH(quint32, id);
    QFETCH(quint32, callingCode);
    QFETCH(QString, longDistance);
    QFETCH(QString, international);

    const QList<Country> &countries = CountryList::builtin();
    // The table must hold more than 200 countries, not just the few checked below.
    QVERIFY(countries.size() > 200);
    // Finds the first entry whose region code matches the row.
    const auto it = std::find_if(countries.cbegin(), countries.cend(),
                                 [&](const Country &c) { return c.region == region; });
    QVERIFY(it != countries.cend());
    QCOMPARE(it->id, id);
    QCOMPARE(it->callingCode, callingCode);
    QCOMPARE(it->sameAreaRule, QStringLiteral("G"));
    QCOMPARE(it->longDistanceRule, longDistance);
    QCOMPARE(it->internationalRule, international);
    QVERIFY(!it->name.isEmpty());
}

QTEST_GUILESS_MAIN(TestDialingRules)
#include "tst_dialingrules.moc"
