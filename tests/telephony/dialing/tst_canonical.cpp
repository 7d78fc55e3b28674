/*
 * Data-driven tests that run rows of raw input and default country and area through
 * canonicalNumber and compare the formatted result. checkedDefaults is checked both for the error
 * text it throws and for the reduced defaults it returns. The table lookups behind the formats are
 * probed directly at the end. The rows cover access prefixes, extensions, the North American form,
 * area codes of fixed, variable or closed length, and cutting of long numbers.
 */
#include "CountryFormat.h"
#include "NumberCanonicalizer.h"

#include <QTest>

using namespace Dialing;

class TestCanonical : public QObject
{
    Q_OBJECT

private slots:
    void canonicalNumber_data();
    void canonicalNumber();
    void checkedDefaults_data();
    void checkedDefaults();
    void countryFormats();
};

void TestCanonical::canonicalNumber_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("area");
    QTest::addColumn<QString>("expected");

    // Defaults shared by most rows: country 1, area 905.
    const QString na = QStringLiteral("1");
    const QString ac = QStringLiteral("905");

    // The worked examples for a location in country 1, area 905.
    QTest::newRow("local with dash") << "555-1234" << na << ac << "+1 (905) 555-1234";
    // Without a dash, the seven-digit run is kept as one block instead of being split 3-4.
    QTest::newRow("local run") << "5551234" << na << ac << "+1 (905) 5551234";
    // Everything from "ext" on is dropped, and the leading "1" reads as the country code.
    QTest::newRow("extension lost") << "1 (800) 555-1234 ext 22" << na << ac << "+1 (800) 555-1234";
    // Unprefixed, 212 is taken as a North American area code in country 1.
    QTest::newRow("shared code unprefixed") << "212 555 1234" << na << ac << "+1 (212) 555-1234";
    // With a "+", the same 212 becomes a country code, so the number leaves country 1.
    QTest::newRow("shared code prefixed") << "+212 555 1234" << na << ac << "+212 555-1234";
    // The "(0)" trunk digit is dropped, so the result matches the row without it.
    QTest::newRow("trunk (0) removed") << "+44 (0)20 7946 0000" << na << ac << "+44 (20) 7946-0000";
    QTest::newRow("international") << "+44 20 7946 0000" << na << ac << "+44 (20) 7946-0000";
    // "00" is stripped as an access prefix, and the run "12125551234" is read as 1 plus a
    // ten-digit North American number.
    QTest::newRow("00 prefix, NA run") << "0012125551234" << na << ac << "+1 (212) 555-1234";
    QTest::newRow("ten digits NA") << "2125551234" << na << ac << "+1 (212) 555-1234";
    // Unlike the ten-digit row above, the "+" makes 212 a country code, and the rest splits as
    // area 55 and local 51234.
    QTest::newRow("prefixed ten digits") << "+2125551234" << na << ac << "+212 (55) 51234";

    // A four-digit first group "00cc": only the "00" is an access prefix.
    QTest::newRow("00 + country group") << "0044 20 7946 0000" << na << ac << "+44 (20) 7946-0000";
    // "0011" is removed as a single access prefix, leaving 44 as its own group.
    QTest::newRow("0011 dropped whole") << "0011 44 20 7946 0000" << na << ac << "+44 (20) 7946-0000";
    // As one run after "00", the British number keeps its local digits unsplit and without an area
    // in parentheses.
    QTest::newRow("00 run stays British") << "00442079460000" << na << ac << "+44 2079460000";
    QTest::newRow("011 group") << "011 44 20 7946 0000" << na << ac << "+44 (20) 7946-0000";

    // Extensions in their other spellings, and trailing junk.
    QTest::newRow("x extension") << "555-1234 x22" << na << ac << "+1 (905) 555-1234";
    // A slash, like a backslash or "x", starts an extension that is dropped.
    QTest::newRow("slash extension") << "555-1234/22" << na << ac << "+1 (905) 555-1234";
    QTest::newRow("backslash extension") << "555-1234\\22" << na << ac << "+1 (905) 555-1234";
    // Text before the first digit and the trailing full stop are ignored.
    QTest::newRow("leading text") << "Tel: (416) 555-1234." << na << ac << "+1 (416) 555-1234";

    // North American form.
    QTest::newRow("1 and dashes") << "1-800-555-1234" << na << ac << "+1 (800) 555-1234";
    // A leading "1" becomes a group of its own, so a run after it is split
    // by the format, not by the North American form.
    QTest::newRow("eleven digit run") << "18005551234" << na << ac << "+1 (800) 5551234";
    // Of the 14 digits, "00" goes as a prefix and the trailing "9" is cut, leaving 1 800 555-1234.
    QTest::newRow("00 prefix, long run") << "00180055512349" << na << ac << "+1 (800) 555-1234";
    // A "+1" number keeps its own country and area even when the defaults are 44 and 20.
    QTest::newRow("NA from abroad") << "+1 416 555 1234" << "44" << "20" << "+1 (416) 555-1234";

    // Fixed area length (France 2/8), variable (Germany 2-4), closed (Denmark).
    QTest::newRow("fixed area run") << "+33145678901" << na << ac << "+33 (14) 5678901";
    // Germany's area length varies, so the group "30" is taken as the area as written.
    QTest::newRow("variable area groups") << "+49 30 12345678" << na << ac << "+49 (30) 12345678";
    QTest::newRow("variable area run") << "+4930123456789" << na << ac << "+49 (30) 123456789";
    // Denmark has no area code, so there are no parentheses and the groups are joined with dashes.
    QTest::newRow("closed numbering") << "+45 33 12 34 56" << na << ac << "+45 33-12-34-56";
    // An empty default area is accepted for a closed country.
    QTest::newRow("closed, default country") << "33 12 34 56" << "45" << "" << "+45 33-12-34-56";
    QTest::newRow("Japan groups") << "+81 3 1234 5678" << na << ac << "+81 (3) 1234-5678";
    QTest::newRow("Australia groups") << "+61 2 9876 5432" << na << ac << "+61 (2) 9876-5432";
    // A four-digit first group fits a British area code.
    QTest::newRow("London groups, London defaults") << "7946 0000" << "44" << "20" << "+44 (7946) 0000";
    // A run is split by the default area 20, while the grouped form in the row above keeps 7946 as
    // the area.
    QTest::newRow("London run, London defaults") << "79460000" << "44" << "20" << "+44 (20) 79460000";

    // Long numbers: everything after the 21st digit goes, and the local
    // number is cut to what the format allows.
    QTest::newRow("21 digit cut") << "1234567890123456789012345" << na << ac << "+1 (234) 567890123456";
    // Only the first two local groups, 1234 and 5678, fit the local length that the format allows.
    QTest::newRow("long groups cut") << "+49 30 1234 5678 9012 3456 7890" << na << ac << "+49 (30) 1234-5678";

    // Text with no digits still gives the defaults.
    QTest::newRow("no digits") << "call me" << na << ac << "+1 (905) ";
}

// Each row passes the default country and area as one brace-built pair.
void TestCanonical::canonicalNumber()
{
    QFETCH(QString, input);
    QFETCH(QString, country);
    QFETCH(QString, area);
    QFETCH(QString, expected);
    QCOMPARE(Dialing::canonicalNumber(input, {country, area}), expected);
}

// An empty error column means checkedDefaults must not throw; the reduced columns then hold what
// it should return.
void TestCanonical::checkedDefaults_data()
{
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("area");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("reducedCountry");
    QTest::addColumn<QString>("reducedArea");

    // "044" needs an area code, so leaving the area blank throws even though the country itself
    // reduces to a known code.
    QTest::newRow("area missing") << "044" << "" << "Required Default Area Code Missing" << "" << "";
    QTest::newRow("unknown country") << "999" << "20" << "Invalid Default Country Code Specified" << "" << "";
    QTest::newRow("blank country") << "" << "20" << "Invalid Default Country Code Specified" << "" << "";
    QTest::newRow("area too long") << "1" << "12345" << "Invalid Default Area Code Specified" << "" << "";
    // A leading space and zero and the parentheses are stripped, giving "44" and "20".
    QTest::newRow("reduced") << " 044" << "(020)" << "" << "44" << "20";
    QTest::newRow("closed country needs no area") << "45" << "" << "" << "45" << "";
}

void TestCanonical::checkedDefaults()
{
    QFETCH(QString, country);
    QFETCH(QString, area);
    QFETCH(QString, error);
    QFETCH(QString, reducedCountry);
    QFETCH(QString, reducedArea);
    // A throw skips the comparisons and checks the message, so a row that expects an error passes
    // only through the catch block.
    try {
        const CanonicalDefaults defaults = Dialing::checkedDefaults(country, area);
        // Reaching this line with an expected error fails the row, and the expected message is
        // shown.
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(defaults.countryCode, reducedCountry);
        QCOMPARE(defaults.areaCode, reducedArea);
    } catch (const CanonicalError &e) {
        QCOMPARE(QString::fromUtf8(e.what()), error);
    }
}

void TestCanonical::countryFormats()
{
    // The size of the built-in format table; adding or removing a country changes this count.
    QCOMPARE(countryFormatCount(), 205);
    // The lookup ignores surrounding spaces but not leading zeros, as the "044" check shows.
    QVERIFY(FindCountryFormat(u" 44 "));
    QCOMPARE(FindCountryFormat(u"44")->localMax, 10);
    QVERIFY(!FindCountryFormat(u"044"));
    QVERIFY(!FindCountryFormat(u"1234"));
    QVERIFY(!FindCountryFormat(u""));
    // Ordinary codes also resolve to formats whose area and local limits the canonicalizer uses.
    QCOMPARE(FindCountryFormat(u"998")->areaMax, 2);
    // These codes are read as North American area codes when they appear without a "+", as the
    // "212 555 1234" row shows.
    QVERIFY(isSharedNorthAmericanCode(u"212"));
    QVERIFY(isSharedNorthAmericanCode(u"975"));
    QVERIFY(!isSharedNorthAmericanCode(u"416"));
}

QTEST_GUILESS_MAIN(TestCanonical)
#include "tst_canonical.moc"
