/*
 * Runs the halcyte-sim command-line tool as a child process against a SimSwitch living in this
 * test process, then checks both the tool's JSON output and the telephony events the switch
 * raises. Every test builds a SwitchFixture with the control socket enabled and automatic
 * answering off, so the far end acts only when the tool tells it to. sim starts the tool, waits
 * for it, and parses each nonempty stdout line as one JSON object. The tests expect exit code 0 on
 * success, 1 when the switch refuses a request, and 2 for a bad command line, a bad scenario or a
 * switch that cannot be reached.
 */
#include "SwitchFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// halcyte-sim, run as its own process against a switch in this process.
class TestHalcyteSim : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void offerWithCallerDataRingsTheLine();
    void farEndAnswersRejectsAndHangsUp();
    void messageWaitingAndListing();
    void failuresAreReportedAsJson_data();
    void failuresAreReportedAsJson();
    void playsAScenario();
    void stormOffersCallsAtARate();
    void refusesPeersOfAnotherUser();

private:
    // exitCode stays -1 when the tool did not finish; lines holds one object per output line.
    struct Result
    {
        int exitCode = -1;
        QList<QJsonObject> lines;
    };
    Result sim(const QStringList &arguments);
    // controlSocket makes the switch listen for the tool; an answerDelayMs of -1 stops the far end
    // from answering by itself, as the no-answer outcome in the switch tests shows.
    static QJsonObject switchConfig() { return {{"controlSocket", true}, {"answerDelayMs", -1}}; }
};

void TestHalcyteSim::initTestCase()
{
    // Clears any inherited socket override so that neither the switch nor the tool takes its path
    // from the environment the tests run in.
    qunsetenv("HALCYTE_SWITCH_SOCKET");
}

TestHalcyteSim::Result TestHalcyteSim::sim(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(HALCYTE_BIN_DIR "/halcyte-sim"), arguments);
    Result result;
    // On timeout the process is killed and the empty Result is returned, whose exit code of -1
    // fails the comparison that follows.
    if (!process.waitForFinished(30000)) {
        process.kill();
        return result;
    }
    result.exitCode = process.exitCode();
    // A trailing newline leaves an empty last piece, which is skipped; a line that is not JSON
    // yields an empty object.
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty())
            result.lines << QJsonDocument::fromJson(line).object();
    }
    return result;
}

void TestHalcyteSim::offerWithCallerDataRingsTheLine()
{
    SwitchFixture f(switchConfig());
    // Shows the switch's own error text if the socket could not be opened, since every later step
    // depends on it.
    QVERIFY2(!f.simSwitch->controlPath().isEmpty(), qPrintable(f.simSwitch->controlError()));

    // --string and --buffer take name=value pairs that name call-info items; the reply echoes the
    // call id and the trunk.
    const Result r = sim({"offer", "202", "--number", "4165551234", "--name", "Ada Lovelace", "--trunk", "12",
                          "--string", "comment=Account 42", "--buffer", "callData=ticket 7"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.lines.size(), 1);
    QVERIFY(r.lines[0].value("ok").toBool());
    QCOMPARE(r.lines[0].value("trunk").toInt(), 12);

    // The offer reaches the recorder as events regardless of when the tool exits, so the test
    // waits for it.
    const auto call = f.recorder->waitForNewCall(f.line("202"));
    QVERIFY(call);
    QVERIFY(f.recorder->waitForState(call, CS_OFFERING));
    // The tool's "call" number equals CIL_CALLID, which is how tool commands name telephony calls.
    QCOMPARE(call->get_CallInfoLong(CIL_CALLID), r.lines[0].value("call").toInt());
    QCOMPARE(call->get_CallInfoString(CIS_CALLERIDNUMBER), QStringLiteral("4165551234"));
    QCOMPARE(call->get_CallInfoString(CIS_CALLERIDNAME), QStringLiteral("Ada Lovelace"));
    QCOMPARE(call->get_CallInfoString(CIS_CALLEDIDNUMBER), QStringLiteral("202"));
    QCOMPARE(call->get_CallInfoString(CIS_COMMENT), QStringLiteral("Account 42"));
    QCOMPARE(call->get_CallInfoBuffer(CIB_CALLDATABUFFER), QByteArray("ticket 7"));
    QCOMPARE(call->get_CallInfoLong(CIL_TRUNK), 12);
    // Calls offered through the tool report an external origin.
    QCOMPARE(call->get_CallInfoLong(CIL_ORIGIN), qint32(LINECALLORIGIN_EXTERNAL));
}

void TestHalcyteSim::farEndAnswersRejectsAndHangsUp()
{
    SwitchFixture f(switchConfig());
    auto first = f.line("201")->CreateCall("5551234", LINEADDRESSTYPE_PHONENUMBER, TAPIMEDIATYPE_AUDIO);
    // An asynchronous connect leaves the call in progress until the tool answers it, since the far
    // end never answers by itself here.
    first->Connect(false);
    const QString id = QString::number(infoOf(first)->get_CallInfoLong(CIL_CALLID));

    QCOMPARE(sim({"answer", id}).exitCode, 0);
    QVERIFY(f.recorder->waitForState(infoOf(first), CS_CONNECTED));
    QCOMPARE(sim({"hangup", id}).exitCode, 0);
    QVERIFY(f.recorder->waitForState(infoOf(first), CS_DISCONNECTED));

    auto second = f.line("201")->CreateCall("5559999", LINEADDRESSTYPE_PHONENUMBER, TAPIMEDIATYPE_AUDIO);
    second->Connect(false);
    QCOMPARE(sim({"reject", QString::number(infoOf(second)->get_CallInfoLong(CIL_CALLID)), "--busy"}).exitCode, 0);
    QVERIFY(f.recorder->waitForState(infoOf(second), CS_DISCONNECTED));
    // --busy turns the rejection into a busy disconnect cause.
    QCOMPARE(f.recorder->eventsOf<ITCallStateEvent>().back()->get_Cause(), CEC_DISCONNECT_BUSY);
}

void TestHalcyteSim::messageWaitingAndListing()
{
    SwitchFixture f(switchConfig());
    QCOMPARE(sim({"mwi", "Line 301", "on"}).exitCode, 0);
    // The lamp change is reported asynchronously, so the test waits for any address event.
    QVERIFY(f.recorder->waitFor([&](const auto &) { return !f.recorder->eventsOf<ITAddressEvent>().empty(); }));
    QCOMPARE(f.recorder->eventsOf<ITAddressEvent>().front()->get_Event(), AE_MSGWAITON);
    QVERIFY(f.line("301")->get_MessageWaiting());

    QCOMPARE(sim({"offer", "201", "--number", "100"}).exitCode, 0);
    const Result list = sim({"list"});
    QCOMPARE(list.exitCode, 0);
    // QList::value returns an empty object when the tool printed nothing, so a failure shows as a
    // size mismatch rather than an out-of-range access.
    const QJsonArray calls = list.lines.value(0).value("calls").toArray();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].toObject().value("line").toString(), QStringLiteral("201"));
    QCOMPARE(calls[0].toObject().value("stateText").toString(), QStringLiteral("Offering"));
    QCOMPARE(calls[0].toObject().value("strings").toObject().value("callerIdNumber").toString(), QStringLiteral("100"));

    const QJsonArray lines = sim({"lines"}).lines.value(0).value("lines").toArray();
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[2].toObject().value("messageWaiting").toBool());
}

void TestHalcyteSim::failuresAreReportedAsJson_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");

    // Rows where the switch refuses the request expect exit code 1; rows that fail before any
    // request reaches a switch expect 2.
    QTest::newRow("unknown call") << QStringList{"hangup", "999"} << 1 << "There is no call 999.";
    QTest::newRow("unknown line") << QStringList{"offer", "999"} << 1 << "There is no line \"999\".";
    QTest::newRow("unknown call-info name") << QStringList{"offer", "201", "--string", "shoeSize=9"} << 1
                                            << "Unknown call-info item \"shoeSize\".";
    QTest::newRow("unknown command") << QStringList{"dance"} << 2 << "Unknown command \"dance\".";
    QTest::newRow("missing argument") << QStringList{"answer"} << 2 << "Missing call number.";
    // An empty expected error means that only some non-empty message is required.
    QTest::newRow("no switch there") << QStringList{"--socket", "/nonexistent/switch.sock", "list"} << 2 << "";
}

void TestHalcyteSim::failuresAreReportedAsJson()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, error);

    // The fixture runs for every row so that a live switch is always present, even for rows that
    // never reach it.
    SwitchFixture f(switchConfig());
    const Result r = sim(arguments);
    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(r.lines.size(), 1);
    QVERIFY(!r.lines[0].value("ok").toBool());
    if (!error.isEmpty())
        QCOMPARE(r.lines[0].value("error").toString(), error);
    else
        QVERIFY(!r.lines[0].value("error").toString().isEmpty());
}

void TestHalcyteSim::playsAScenario()
{
    SwitchFixture f(switchConfig());
    QTemporaryDir dir;
    QFile scenario(dir.filePath("calls.txt"));
    QVERIFY(scenario.open(QIODevice::WriteOnly));
    // Comments and blank lines are skipped, "after 50" delays a command, "wait 10" pauses, and $1
    // and $last name the first and the latest call the scenario offered.
    scenario.write("# two callers, the first hangs up after a while\n"
                   "offer 201 --number 100 --name \"First Caller\"\n"
                   "offer 202 --number 200\n"
                   "\n"
                   "after 50 hangup $1\n"
                   "wait 10\n"
                   "digits $last 1\n");
    scenario.close();

    QElapsedTimer clock;
    clock.start();
    const Result r = sim({"play", scenario.fileName()});
    // The 50 ms delay plus the 10 ms wait add up to at least 60 ms.
    QVERIFY(clock.elapsed() >= 60);
    // The last line fails: the second call was never answered.
    QCOMPARE(r.exitCode, 1);
    // Four results: the two offers, the delayed hangup and the failing digits; the comment, blank
    // and wait lines print nothing.
    QCOMPARE(r.lines.size(), 4);
    QCOMPARE(r.lines[2].value("scenarioLine").toInt(), 5);
    QVERIFY(r.lines[2].value("ok").toBool());
    QVERIFY(!r.lines[3].value("ok").toBool());

    const auto first = f.recorder->waitForNewCall(f.line("201"));
    QCOMPARE(first->get_CallInfoString(CIS_CALLERIDNAME), QStringLiteral("First Caller"));
    QVERIFY(f.recorder->waitForState(first, CS_DISCONNECTED));
    // The second call is still ringing, since nothing hung it up.
    QCOMPARE(f.line("202")->get_Calls().size(), std::size_t(1));

    QVERIFY(scenario.open(QIODevice::WriteOnly | QIODevice::Truncate));
    scenario.write("hangup $3\n");
    scenario.close();
    const Result bad = sim({"play", scenario.fileName()});
    QCOMPARE(bad.exitCode, 2);
    QVERIFY(bad.lines.value(0).value("error").toString().contains(":1: $3 names no call"));
}

void TestHalcyteSim::stormOffersCallsAtARate()
{
    SwitchFixture f(switchConfig());
    QElapsedTimer clock;
    clock.start();
    const Result r = sim({"storm", "20", "200", "201,202", "--hangup-after", "20"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.lines.size(), 21);
    const QJsonObject summary = r.lines.last();
    QCOMPARE(summary.value("offered").toInt(), 20);
    QCOMPARE(summary.value("hungUp").toInt(), 20);
    // 20 calls at 200 a second take at least 95 ms.
    QVERIFY(summary.value("elapsedMs").toInt() >= 95);
    // The hangups reach the recorder asynchronously, so the test waits for all 20 disconnected
    // states.
    QVERIFY(f.recorder->waitFor([&](const auto &) {
        int ended = 0;
        for (const auto &event : f.recorder->eventsOf<ITCallStateEvent>())
            ended += event->get_State() == CS_DISCONNECTED;
        return ended == 20;
    }));
    QVERIFY(f.line("201")->get_Calls().empty());
    QVERIFY(f.line("202")->get_Calls().empty());
}

void TestHalcyteSim::refusesPeersOfAnotherUser()
{
    // Running the tool as another user requires setuid, which only root may call.
    if (geteuid() != 0)
        QSKIP("Running a peer as another user needs root.");
    // A socket every user could open, so that only the switch's own check
    // stands between another user and the switch.
    QTemporaryDir dir(QStringLiteral("/tmp/halcyte-peer-XXXXXX"));
    const QString path = dir.filePath("switch.sock");
    // The switch picks the path up from the environment when it is built, as the check below
    // confirms; unsetting it right after keeps it away from the later tool runs.
    qputenv("HALCYTE_SWITCH_SOCKET", path.toUtf8());
    SwitchFixture f(switchConfig());
    qunsetenv("HALCYTE_SWITCH_SOCKET");
    QCOMPARE(f.simSwitch->controlPath(), path);
    // World-writable permissions on both the directory and the socket remove the filesystem as a
    // barrier.
    QCOMPARE(chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    QCOMPARE(chmod(QFile::encodeName(path).constData(), 0777), 0);

    QProcess stranger;
    // The modifier runs in the child after fork and before exec; the group is dropped first
    // because it can no longer be changed once the user id is dropped, and exit code 99 marks a
    // failed drop apart from the tool's own codes.
    stranger.setChildProcessModifier([] {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(99);
    });
    stranger.start(QStringLiteral(HALCYTE_BIN_DIR "/halcyte-sim"), {"--socket", path, "offer", "201"});
    QVERIFY(stranger.waitForFinished(30000));
    // The stranger gets exit code 2 and its offer creates no call on the line.
    QCOMPARE(stranger.exitCode(), 2);
    QVERIFY(f.line("201")->get_Calls().empty());

    // The owner gets through the same socket.
    QCOMPARE(sim({"--socket", path, "offer", "201"}).exitCode, 0);
    QCOMPARE(f.line("201")->get_Calls().size(), std::size_t(1));
}

QTEST_GUILESS_MAIN(TestHalcyteSim)
#include "tst_halcytesim.moc"
