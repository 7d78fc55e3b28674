/*
 * Tests number translation for dialing: TranslateNumber decides whether a request stays on an
 * internal extension or goes to an outside line, canonicalizes it against the current location,
 * passes it to the address's translate callback and strips dialing prefixes from the answer,
 * updating the request as it goes. FakeSettings supplies the exception list, the internal digit
 * limit, the ESN code and the prefix-stripping switches, DialingAddress carries an internal flag
 * and an optional translateAddress function, and FakeTranslation stands in for a telephony address
 * translation so dialingAddressFor can be checked. StripDialingPrefixes, splitCommaText and
 * matchesPattern each get a data-driven test of their own. initTestCase sets up the North American
 * office location once for every test.
 */
#include "LocationFixture.h"
#include "NumberTranslator.h"
#include "TapiDialingAddress.h"

#include "ITAddress.h"
#include "TapiError.h"

#include <QTest>

using namespace Dialing;

namespace {

// Defaults: exceptions "411,911", at most 5 digits for an internal address, no ESN code, and both
// outside and long-distance codes stripped.
class FakeSettings : public DialingSettings
{
public:
    QString exceptions = QStringLiteral("411,911");
    int maximumDigits = 5;
    QString esn;
    bool stripOutside = true;
    bool stripLongDistance = true;
    // When set, internalAddressMaximumDigits throws, letting a test check that TranslateNumber
    // still answers with unreadable settings.
    bool broken = false;

    QString internalAddressExceptions() const override { return exceptions; }
    int internalAddressMaximumDigits() const override
    {
        if (broken)
            throw std::runtime_error("settings unreadable");
        return maximumDigits;
    }
    QString esnCode() const override { return esn; }
    bool externalNoSpecPrefix() const override { return stripOutside; }
    bool externalNoSpecPrefixLD() const override { return stripLongDistance; }
};

// A telephony address's translation that prefixes the options it was given.
class FakeTranslation : public ITAddressTranslation
{
public:
    // When set, TranslateAddress throws a TapiError with TAPI_E_INVALADDRESS instead of answering.
    bool refuse = false;

    std::shared_ptr<ITAddressTranslationInfo> TranslateAddress(const QString &canonical, qint32,
                                                               qint32 options) override
    {
        if (refuse)
            throw TapiError(TAPI_E_INVALADDRESS, QStringLiteral("Invalid address"));
        // The dialable string is the options, a colon, then the canonical number: options 8 with
        // "+1 (905) 555-1234" give "8:+1 (905) 555-1234".
        return std::make_shared<Info>(QString::number(options) + u':' + canonical);
    }

private:
    // Returns the same string as dialable and displayable, fixed country codes of 1 and
    // translation results of 0.
    struct Info : ITAddressTranslationInfo
    {
        explicit Info(QString dialable) : dialable(std::move(dialable)) {}
        QString get_DialableString() const override { return dialable; }
        QString get_DisplayableString() const override { return dialable; }
        qint32 get_CurrentCountryCode() const override { return 1; }
        qint32 get_DestinationCountryCode() const override { return 1; }
        qint32 get_TranslationResults() const override { return 0; }
        QString dialable;
    };
};

} // namespace

class TestTranslateNumber : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { LocationFixture::northAmericanOffice(); }
    void translateNumber_data();
    void translateNumber();
    void translationOptions();
    void telephonyAddress();
    void stripDialingPrefixes_data();
    void stripDialingPrefixes();
    void splitCommaText_data();
    void splitCommaText();
    void matchesPattern_data();
    void matchesPattern();
};

void TestTranslateNumber::translateNumber_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("internalAddress");
    QTest::addColumn<QString>("tapi");          // the address's answer; "-" none offered, "!" throws
    QTest::addColumn<QString>("exceptions");
    QTest::addColumn<QString>("esn");
    QTest::addColumn<bool>("cancelCallWaiting");
    QTest::addColumn<bool>("forceOutside");
    QTest::addColumn<QString>("dial");
    QTest::addColumn<QString>("recorded");      // request.number afterwards
    QTest::addColumn<bool>("internalAfter");
    QTest::addColumn<bool>("outsideAfter");

    const QString list = QStringLiteral("411,911");
    // Four digits fit the 5-digit limit on an internal address and match no exception, so the
    // number is dialed as entered and the address's answer is ignored.
    QTest::newRow("extension") << "1234" << true << "95551234" << list << "" << false << false
                               << "1234" << "1234" << true << false;
    // 911 is in the exception list, so it leaves the internal address: the answer "9911" is
    // dialed, forceOutsideLine turns on, and request.number keeps "911".
    QTest::newRow("exception goes outside") << "911" << true << "9911" << list << "" << false << false
                                            << "9911" << "911" << true << true;
    // "4?1" matches 411 through the one-character wildcard; the translation answer is empty, yet
    // the dialed string is "9411".
    QTest::newRow("wildcard exception") << "411" << true << "" << "4?1" << "" << false << false
                                        << "9411" << "411" << true << true;
    // Seven digits exceed the limit of 5, so the call is treated as external: request.number
    // becomes canonical, internal turns off, and the answer keeps its outside code 9 because the
    // address is internal.
    QTest::newRow("too long for internal keeps codes")
        << "5551234" << true << "95551234" << list << "" << false << false
        << "95551234" << "+1 (905) 5551234" << false << false;
    // On an external address the outside code 9 is stripped from "95551234", leaving "5551234".
    QTest::newRow("external strips outside code")
        << "5551234" << false << "95551234" << list << "" << false << false
        << "5551234" << "+1 (905) 5551234" << false << false;
    // The call-waiting code *70 stays first and only the 9 after it is removed.
    QTest::newRow("external keeps call waiting")
        << "5551234" << false << "*7095551234" << list << "" << true << false
        << "*705551234" << "+1 (905) 5551234" << false << false;
    // The long-distance code 8 is stripped from "816135551234", leaving "16135551234"; the entered
    // area code 613 appears in the canonical form.
    QTest::newRow("external strips long distance")
        << "613 555 1234" << false << "816135551234" << list << "" << false << false
        << "16135551234" << "+1 (613) 555-1234" << false << false;
    // A number starting with the ESN code "8" is dialed as entered and marked internal; the check
    // further down also expects cancelCallWaiting and forceLocal cleared.
    QTest::newRow("ESN as entered") << "8123456" << false << "98123456" << list << "8" << true << false
                                    << "8123456" << "8123456" << true << false;
    // The empty entry in "411,,911" ends the exception search before 911 is reached, so 911 stays
    // on the internal address.
    QTest::newRow("empty entry ends translation") << "911" << true << "" << "411,,911" << "" << false << false
                                                  << "911" << "911" << true << false;
    // With forceOutsideLine set and an empty translation answer, the dial string carries both
    // codes as "*7095551234" and request.number keeps the entered number.
    QTest::newRow("forced outside line") << "5551234" << false << "" << list << "8" << true << true
                                         << "*7095551234" << "5551234" << false << true;
    // With no translate callback the number is dialed and recorded as entered.
    QTest::newRow("no translation offered") << "5551234" << false << "-" << list << "" << false << false
                                            << "5551234" << "5551234" << false << false;
    // A callback that throws gives the same result as having none.
    QTest::newRow("translation refused") << "5551234" << false << "!" << list << "" << false << false
                                         << "5551234" << "5551234" << false << false;
}

void TestTranslateNumber::translateNumber()
{
    QFETCH(QString, number);
    QFETCH(bool, internalAddress);
    QFETCH(QString, tapi);
    QFETCH(QString, exceptions);
    QFETCH(QString, esn);
    QFETCH(bool, cancelCallWaiting);
    QFETCH(bool, forceOutside);
    QFETCH(QString, dial);
    QFETCH(QString, recorded);
    QFETCH(bool, internalAfter);
    QFETCH(bool, outsideAfter);

    FakeSettings settings;
    settings.exceptions = exceptions;
    settings.esn = esn;
    DialingAddress address;
    address.internal = internalAddress;
    // "!" installs a callback that throws, "-" leaves translateAddress unset, and any other value
    // is returned as the answer.
    if (tapi == u"!")
        address.translateAddress = [](const QString &, quint32, quint32) -> QString { throw std::runtime_error("no"); };
    else if (tapi != u"-")
        address.translateAddress = [tapi](const QString &, quint32, quint32) { return tapi; };

    DialRequest request;
    request.number = number;
    request.cancelCallWaiting = cancelCallWaiting;
    // forceLocal starts true in every row, so the ESN rows can check that it is cleared.
    request.forceLocal = true;
    request.forceOutsideLine = forceOutside;
    QCOMPARE(Dialing::TranslateNumber(request, address, settings), dial);
    QCOMPARE(request.number, recorded);
    QCOMPARE(request.internal, internalAfter);
    QCOMPARE(request.forceOutsideLine, outsideAfter);
    // Only ESN rows without a forced outside line clear the call-waiting and forceLocal flags.
    if (!esn.isEmpty() && !forceOutside) {
        QVERIFY(!request.cancelCallWaiting);
        QVERIFY(!request.forceLocal);
    }
}

void TestTranslateNumber::translationOptions()
{
    FakeSettings settings;
    QString seenCanonical;
    quint32 seenOptions = 0;
    DialingAddress address;
    // Records what TranslateNumber passes and answers "ok" only for card 0.
    address.translateAddress = [&](const QString &canonical, quint32 card, quint32 options) {
        seenCanonical = canonical;
        seenOptions = options;
        return card == 0 ? QStringLiteral("ok") : QString();
    };
    // With the three flags after the number set, the options passed are 0x2 | 0x4 | 0x8; in
    // telephonyAddress only the third is set and the options are 8.
    DialRequest request{QStringLiteral("1 800 555 1234"), true, true, true, false, false};
    QCOMPARE(Dialing::TranslateNumber(request, address, settings), QStringLiteral("ok"));
    QCOMPARE(seenCanonical, QStringLiteral("+1 (800) 555-1234"));
    QCOMPARE(seenOptions, 0x2u | 0x4u | 0x8u);

    // Settings that throw on an internal address still leave TranslateNumber answering with the
    // number as entered.
    settings.broken = true;
    DialRequest onInternal{QStringLiteral("5551234"), false, false, false, false, false};
    address.internal = true;
    QCOMPARE(Dialing::TranslateNumber(onInternal, address, settings), QStringLiteral("5551234"));
}

void TestTranslateNumber::telephonyAddress()
{
    FakeSettings settings;
    auto translation = std::make_shared<FakeTranslation>();
    DialRequest request{QStringLiteral("555-1234"), false, false, true, false, false};
    // The "8:" prefix shows that dialingAddressFor passes options 8 and the canonical number
    // through the telephony translation.
    QCOMPARE(Dialing::TranslateNumber(request, dialingAddressFor(translation, true), settings),
             QStringLiteral("8:+1 (905) 555-1234"));

    translation->refuse = true;
    // The previous call replaced request.number with its canonical form, so it is reset before the
    // second run.
    request.number = QStringLiteral("555-1234");
    // A refused translation falls back to the number as entered.
    QCOMPARE(Dialing::TranslateNumber(request, dialingAddressFor(translation, false), settings),
             QStringLiteral("555-1234"));

    // A null translation gives a DialingAddress with no translate callback.
    QVERIFY(!dialingAddressFor(nullptr, false).translateAddress);
}

void TestTranslateNumber::stripDialingPrefixes_data()
{
    QTest::addColumn<QString>("dialable");
    QTest::addColumn<bool>("outside");
    QTest::addColumn<bool>("longDistance");
    QTest::addColumn<QString>("codes");   // outside|long distance|call waiting
    QTest::addColumn<QString>("expected");

    QTest::newRow("outside") << "95551234" << true << true << "9|8|*70" << "5551234";
    // The outside code following the call-waiting code is removed, while the call-waiting code
    // stays first.
    QTest::newRow("call waiting stays first") << "*7095551234" << true << true << "9|8|*70" << "*705551234";
    QTest::newRow("long distance") << "816135551234" << true << true << "9|8|*70" << "16135551234";
    QTest::newRow("long distance kept") << "816135551234" << true << false << "9|8|*70" << "816135551234";
    // Outside code 9 and long-distance code 91 are both on; "91" is removed, leaving
    // "16135551234".
    QTest::newRow("longer code first") << "9116135551234" << true << true << "9|91|" << "16135551234";
    // With long-distance stripping off, only the outside code 9 is removed, leaving
    // "116135551234".
    QTest::newRow("only one code removed") << "9116135551234" << true << false << "9|91|" << "116135551234";
    // When both codes are "9", a single 9 is removed from "990014165551234".
    QTest::newRow("same codes removed once") << "990014165551234" << true << true << "9|9|" << "90014165551234";
    // A code after one leading character is still removed: "T95551234" becomes "T5551234".
    QTest::newRow("second character") << "T95551234" << true << true << "9|8|" << "T5551234";
    QTest::newRow("later occurrence untouched") << "5559123" << true << true << "9|8|" << "5559123";
    // Empty codes leave the string unchanged.
    QTest::newRow("no codes") << "95551234" << true << true << "||" << "95551234";
}

void TestTranslateNumber::stripDialingPrefixes()
{
    QFETCH(QString, dialable);
    QFETCH(bool, outside);
    QFETCH(bool, longDistance);
    QFETCH(QString, codes);
    QFETCH(QString, expected);
    // The codes column splits into outside, long-distance and call-waiting codes, in that order.
    const QStringList c = codes.split(u'|');
    QCOMPARE(Dialing::StripDialingPrefixes(dialable, outside, longDistance, {c[0], c[1], c[2]}), expected);
}

void TestTranslateNumber::splitCommaText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("commas") << "411,911" << QStringList{"411", "911"};
    // Spaces separate entries as commas do, and surrounding spaces give no empty entries.
    QTest::newRow("spaces") << " 411 911 " << QStringList{"411", "911"};
    QTest::newRow("comma and space") << "411, 911" << QStringList{"411", "911"};
    // Consecutive commas keep an empty entry between them; TranslateNumber relies on this to end
    // its exception search.
    QTest::newRow("empty between") << "411,,911" << QStringList{"411", "", "911"};
    QTest::newRow("trailing comma") << "411," << QStringList{"411", ""};
    // Quotes keep a space inside one entry.
    QTest::newRow("quoted") << "\"9 11\",411" << QStringList{"9 11", "411"};
    // Empty text gives no entries at all, not one empty entry.
    QTest::newRow("empty") << "" << QStringList{};
}

void TestTranslateNumber::splitCommaText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, entries);
    QCOMPARE(Dialing::splitCommaText(text), entries);
}

void TestTranslateNumber::matchesPattern_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matches");
    QTest::newRow("exact") << "911" << "911" << true;
    // The pattern must match the whole text; a longer text fails.
    QTest::newRow("prefix is not whole") << "9111" << "911" << false;
    QTest::newRow("star") << "18005551234" << "1800*" << true;
    // "*" matches any run of characters, here "234x".
    QTest::newRow("star middle") << "1234x5" << "1*5" << true;
    QTest::newRow("question") << "411" << "4?1" << true;
    // "?" needs exactly one character, so "41" does not match "4?1".
    QTest::newRow("question needs one") << "41" << "4?1" << false;
    // Matching is case-sensitive.
    QTest::newRow("case counts") << "abc" << "ABC" << false;
}

void TestTranslateNumber::matchesPattern()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(bool, matches);
    QCOMPARE(Dialing::matchesPattern(text, pattern), matches);
}

// No GUI application is needed for these tests.
QTEST_GUILESS_MAIN(TestTranslateNumber)
#include "tst_translatenumber.moc"
