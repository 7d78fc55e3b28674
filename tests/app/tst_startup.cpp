/*
 * Tests the client's startup: how it reads its command-line switches, the data-access check, the
 * dialing-location check against the telephony locations in the local-machine registry, and two
 * runs of the built executable. Registry helpers wipe and reseed the Locations key, so location
 * cases do not depend on the machine's own state. A recording presenter captures message boxes
 * instead of showing them. Launched clients run on the offscreen platform.
 */
#include "ClientStartup.h"
#include "RecordingPresenter.h"
#include "Registry.h"

#include <QApplication>
#include <QProcess>
#include <QTest>

using namespace Registry;

namespace {

const QString LocationsKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Telephony\\Locations");

// Deletes the whole Locations subkey from its parent, removing both the location entries and
// CurrentID; the existence check skips opening the parent when there is nothing to remove.
void clearLocations()
{
    if (RegistryKey::exists(Hive::LocalMachine, LocationsKey))
        RegistryKey::open(Hive::LocalMachine, QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Telephony"),
                          Access::FullAccess)
            .deleteSubKey(QStringLiteral("Locations"));
}

// E.g. addLocation(3, true) writes Location3 with Name "Office" and sets CurrentID to 3; with
// makeCurrent false no CurrentID is written.
void addLocation(quint32 id, bool makeCurrent)
{
    RegistryKey locations = RegistryKey::open(Hive::LocalMachine, LocationsKey, Access::FullAccess, true);
    locations.openSubKey(QStringLiteral("Location%1").arg(id), Access::FullAccess, true)
        .writeString(QStringLiteral("Name"), QStringLiteral("Office"));
    if (makeCurrent)
        locations.writeDWord(QStringLiteral("CurrentID"), id);
}

QProcessEnvironment clientEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the launched client create its windows without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

} // namespace

class StartupTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Per the rows, /COMPACT matches regardless of case, surrounding spaces and position, but not
    // without its slash; both /RegServer and -unregserver count as registration starts.
    void switches_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("registration");
        QTest::addColumn<bool>("compact");

        QTest::newRow("none") << QStringList() << false << false;
        QTest::newRow("compact") << QStringList{QStringLiteral("/COMPACT")} << false << true;
        QTest::newRow("compact any case, spaces, not first")
            << QStringList{QStringLiteral("x"), QStringLiteral("  /Compact ")} << false << true;
        QTest::newRow("compact without slash") << QStringList{QStringLiteral("compact")} << false << false;
        QTest::newRow("regserver") << QStringList{QStringLiteral("/RegServer")} << true << false;
        QTest::newRow("unregserver") << QStringList{QStringLiteral("-unregserver")} << true << false;
    }

    void switches()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, registration);
        QFETCH(bool, compact);
        QCOMPARE(ClientStartup::isRegistrationStart(arguments), registration);
        QCOMPARE(ClientStartup::isCompactStart(arguments), compact);
    }

    void dataAccessIsPresent()
    {
        // Constructing the recorder captures any box; an empty list shows the check passed without
        // asking anything.
        RecordingPresenter user;
        QVERIFY(ClientStartup::checkDataAccess());
        QVERIFY(user.boxes.isEmpty());
    }

    void dialingLocation_data()
    {
        QTest::addColumn<int>("location");
        QTest::addColumn<bool>("current");
        QTest::addColumn<bool>("passes");

        // location -1 writes no location at all; without CurrentID only location 0 is accepted, so
        // a lone Location2 fails.
        QTest::newRow("no locations at all") << -1 << false << false;
        QTest::newRow("current location exists") << 3 << true << true;
        QTest::newRow("no current id, location 0 exists") << 0 << false << true;
        QTest::newRow("no current id, only location 2") << 2 << false << false;
    }

    void dialingLocation()
    {
        QFETCH(int, location);
        QFETCH(bool, current);
        QFETCH(bool, passes);

        clearLocations();
        if (location >= 0)
            addLocation(quint32(location), current);

        // The recorder answers No to the Yes/No box, declining the offer to make the setting now.
        RecordingPresenter user(MessagePresenter::Answer::No);
        QCOMPARE(ClientStartup::checkDialingLocation(), passes);
        if (passes) {
            QVERIFY(user.boxes.isEmpty());
            return;
        }
        // A failure must show exactly one Yes/No error box; its text is checked only by its fixed
        // start and end.
        QCOMPARE(user.boxes.size(), 1);
        QCOMPARE(user.boxes[0].caption, QStringLiteral("Critical Error"));
        QVERIFY(user.boxes[0].text.startsWith(QLatin1String("You dialing location could not be determined.\r\n\r\n")));
        QVERIFY(user.boxes[0].text.endsWith(QLatin1String("Would you like to make this setting right now?")));
        QCOMPARE(user.boxes[0].buttons, MessagePresenter::Buttons::YesNo);
        QCOMPARE(user.boxes[0].icon, MessagePresenter::Icon::Error);
    }

    void registrationStartEndsAtOnce()
    {
        clearLocations();   // it ends before any check could ask
        QProcess client;
        client.setProcessEnvironment(clientEnvironment());
        // /REGSERVER must exit normally with code 0 within ten seconds, even though no locations
        // exist.
        client.start(QStringLiteral(HALCYTE_BIN_DIR "/halcyte"), {QStringLiteral("/REGSERVER")});
        QVERIFY(client.waitForFinished(10000));
        QCOMPARE(client.exitStatus(), QProcess::NormalExit);
        QCOMPARE(client.exitCode(), 0);
    }

    void secondStartRaisesTheFirstAndExits()
    {
        clearLocations();
        // A current location lets the first client pass the dialing-location check.
        addLocation(1, true);
        // Configured already, so the first start goes past the wizard.
        RegistryKey::open(Hive::CurrentUser, QStringLiteral("Software\\Qelmark Systems\\QEL Halcyte\\App"),
                          Access::FullAccess, true)
            .writeString(QStringLiteral("Version"), QStringLiteral(HALCYTE_VERSION));

        QProcess first;
        first.setProcessEnvironment(clientEnvironment());
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(QStringLiteral(HALCYTE_BIN_DIR "/halcyte"));
        QVERIFY(first.waitForStarted());
        // Gives the first client time to finish starting; it must still be running, so no startup
        // check stopped it.
        QTest::qWait(1500);
        QCOMPARE(first.state(), QProcess::Running);

        QProcess second;
        second.setProcessEnvironment(clientEnvironment());
        // The second start, even with /COMPACT, must exit with code 0 while the first keeps
        // running.
        second.start(QStringLiteral(HALCYTE_BIN_DIR "/halcyte"), {QStringLiteral("/COMPACT")});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);

        // terminate asks the first client to close; waiting makes sure it is gone before the next
        // test touches the registry.
        first.terminate();
        QVERIFY(first.waitForFinished(10000));
    }
};

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
