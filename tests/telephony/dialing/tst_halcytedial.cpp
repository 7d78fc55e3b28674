/*
 * Runs the built halcyte-dial program as a child process and checks its exit code, standard output
 * lines and standard error text. The run helper writes optional input to standard input, closes
 * it, waits, and collects both streams. The canonical cases check default and explicit country and
 * area, and the translate cases first add two dialing locations through LocationDirectory so that
 * the program has locations to dial from.
 */
#include "LocationDirectory.h"

#include <QProcess>
#include <QTest>

using Locations::DialingLocation;
using Locations::LocationDirectory;

class TestHalcyteDial : public QObject
{
    Q_OBJECT

private slots:
    void canonical();
    void canonicalDefaultsError();
    void translate();

private:
    // Output is split into lines without empty ones, and the error text is trimmed, so comparisons
    // ignore trailing newlines.
    struct Run
    {
        int exitCode;
        QStringList lines;
        QString error;
    };
    Run run(const QStringList &arguments, const QByteArray &input = {});
};

TestHalcyteDial::Run TestHalcyteDial::run(const QStringList &arguments, const QByteArray &input)
{
    QProcess process;
    // HALCYTE_BIN_DIR is a macro holding the directory of the built program.
    process.start(QStringLiteral(HALCYTE_BIN_DIR "/halcyte-dial"), arguments);
    process.write(input);
    // Closing standard input is what lets the "--stdin" modes see the end of input and exit.
    process.closeWriteChannel();
    // Waits up to 30 seconds; a hang aborts the whole test run instead of giving a false result.
    if (!process.waitForFinished(30000))
        qFatal("halcyte-dial did not finish");
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
            QString::fromUtf8(process.readAllStandardError()).trimmed()};
}

void TestHalcyteDial::canonical()
{
    // No location yet: country 1, area 800.
    Run r = run({"canonical", "555-1234", "+44 (0)20 7946 0000"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.lines, (QStringList{"+1 (800) 555-1234", "+44 (20) 7946-0000"}));

    // Numbers given as arguments come out first, then the lines read from standard input in order.
    r = run({"canonical", "--country", "1", "--area", "416", "--stdin", "555-1234"}, "0044 20 7946 0000\n2125551234\n");
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.lines, (QStringList{"+1 (416) 555-1234", "+44 (20) 7946-0000", "+1 (212) 555-1234"}));
}

void TestHalcyteDial::canonicalDefaultsError()
{
    // A bad default makes the program exit with 1, print the checkedDefaults message to standard
    // error, and write nothing to standard output.
    Run r = run({"canonical", "--country", "044", "555-1234"});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.error, QStringLiteral("Required Default Area Code Missing"));
    QVERIFY(r.lines.isEmpty());

    r = run({"canonical", "--country", "999", "--area", "1", "555-1234"});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.error, QStringLiteral("Invalid Default Country Code Specified"));
}

void TestHalcyteDial::translate()
{
    DialingLocation toronto;
    toronto.name = QStringLiteral("Toronto");
    toronto.countryId = 7001;   // Canada in the built-in country list
    toronto.areaCode = QStringLiteral("416");
    toronto.outsideAccess = QStringLiteral("9");
    toronto.longDistanceAccess = QStringLiteral("8");
    toronto.disableCallWaiting = QStringLiteral("*70");
    // add returns the new location's id, which "--location" later uses to pick London.
    const quint32 torontoId = LocationDirectory::add(toronto);

    DialingLocation london;
    london.name = QStringLiteral("London");
    london.countryId = 44;
    london.areaCode = QStringLiteral("20");
    london.outsideAccess = QStringLiteral("9");
    london.longDistanceAccess = QStringLiteral("9");
    const quint32 londonId = LocationDirectory::add(london);
    // The first location added becomes the current one, so runs without "--location" dial from
    // Toronto.
    QCOMPARE(LocationDirectory::currentId(), torontoId);

    Run r = run({"translate", "+1 (416) 555-1234", "+1 (613) 555-1234", "+44 (20) 7946-0000"});
    QCOMPARE(r.exitCode, 0);
    // The local call gets only outside access 9; the other area code gets long-distance access 8
    // and then 1; the British number gets 8, then 011, then 44 and the digits.
    QCOMPARE(r.lines, (QStringList{"95551234", "816135551234", "8011442079460000"}));

    // The call-waiting code *70 is put before everything else, including outside access.
    r = run({"translate", "--cancel-call-waiting", "+1 (416) 555-1234"});
    QCOMPARE(r.lines, QStringList{"*7095551234"});

    r = run({"translate", "--location", QString::number(londonId), "--stdin"},
            "+44 (20) 7946-0000\n+44 (161) 496-0000\n+1 (416) 555-1234\n");
    QCOMPARE(r.exitCode, 0);
    // From London, a local number is 9 plus the local digits, another British area is 9 plus 0161
    // and the number, and a North American number is 9, then 00, then 1 and the number.
    QCOMPARE(r.lines, (QStringList{"979460000", "901614960000", "90014165551234"}));

    // An id that matches no location ends the program with exit code 1 and a message on standard
    // error.
    r = run({"translate", "--location", "99", "+1 (416) 555-1234"});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(!r.error.isEmpty());
}

QTEST_GUILESS_MAIN(TestHalcyteDial)
#include "tst_halcytedial.moc"
