// halcyte-vbs, the command-line runner, and the example scripts.

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Each slot launches the runner binary as a child process and checks its exit code, standard
// output and standard error. Every script a slot writes goes into the one temporary directory
// m_dir, which all slots share.
class Runner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void runsFilesInOneEngine();
    void reportsErrors_data();
    void reportsErrors();
    void quitAndArguments();
    void examples_data();
    void examples();

private:
    // Captured outcome of one runner invocation. When the process does not finish within 30
    // seconds, exitCode is -1, out is empty and err holds "timed out".
    struct Result {
        int exitCode;
        QString out;
        QString err;
    };
    Result run(const QStringList &args);
    QString script(const QString &name, const QString &text);

    // Shared by every slot. script() opens files WriteOnly, which truncates them, so a later test
    // that reuses a name such as err.vbs replaces the earlier contents.
    QTemporaryDir m_dir;
};

void Runner::initTestCase()
{
    // Every later slot writes its scripts under m_dir, so an unusable directory is reported once
    // here rather than as a scattered set of script failures.
    QVERIFY(m_dir.isValid());
}

Runner::Result Runner::run(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(HALCYTE_BIN_DIR "/halcyte-vbs"), args);
    // Closing stdin right away means a runner that reads standard input sees end of file at once
    // instead of blocking until the 30-second timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(30000))
        return {-1, QString(), QStringLiteral("timed out")};
    // Both channels are read only after the process exits, so QProcess holds all of the output
    // until then. The output is decoded as UTF-8.
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

QString Runner::script(const QString &name, const QString &text)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    // If the file cannot be opened, nothing is written but the path is still returned.
    if (f.open(QIODevice::WriteOnly))
        f.write(text.toUtf8());
    return path;
}

void Runner::runsFilesInOneEngine()
{
    // a.vbs declares total and defines Show. b.vbs uses both without declaring them, so the test
    // passes only if both files run in one engine with shared globals. Echo prints 41 + 1 = 42
    // followed by a newline, then StdOut.Write appends x with no newline, giving "42\nx".
    const QString a = script(QStringLiteral("a.vbs"), QStringLiteral("Dim total\ntotal = 41\nSub Show : WScript.Echo total : End Sub\n"));
    const QString b = script(QStringLiteral("b.vbs"), QStringLiteral("total = total + 1\nShow\nWScript.StdOut.Write \"x\"\n"));
    const Result r = run({a, b});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QStringLiteral("42\nx"));
    QCOMPARE(r.err, QString());
}

void Runner::reportsErrors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("runtime") << "x = 1\r\n  y = 1 / 0\r\n" << "(2, 3) VBScript runtime error: Division by zero\n";
    QTest::newRow("with name") << "Option Explicit\nWScript.Echo nope" << "(2, 1) VBScript runtime error: Variable is undefined: 'nope'\n";
    QTest::newRow("compilation") << "If x Then\n" << "(2, 1) VBScript compilation error: Expected 'End'\n";
    QTest::newRow("raised") << "Err.Raise 5" << "(1, 1) VBScript runtime error: Invalid procedure call or argument\n";
}

void Runner::reportsErrors()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    const QString path = script(QStringLiteral("err.vbs"), text);
    const Result r = run({path});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, path + message);
}

void Runner::quitAndArguments()
{
    const QString path = script(QStringLiteral("q.vbs"),
                                QStringLiteral("For Each a In WScript.Arguments : WScript.Echo a : Next\n"
                                               "WScript.Echo WScript.Arguments.Count\nWScript.Quit 3\nWScript.Echo \"no\""));
    // Arguments after -- belong to the script. It echoes one and two, then the count 2.
    // WScript.Quit 3 becomes the exit code before the last Echo runs, so "no" never appears.
    const Result r = run({path, QStringLiteral("--"), QStringLiteral("one"), QStringLiteral("two")});
    QCOMPARE(r.exitCode, 3);
    QCOMPARE(r.out, QStringLiteral("one\ntwo\n2\n"));
    // A nonexistent script path also exits with 1, the same code as a script error.
    const Result missing = run({m_dir.filePath(QStringLiteral("missing.vbs"))});
    QCOMPARE(missing.exitCode, 1);
}

void Runner::examples_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("expected");
    // The example scripts are run from the source tree, not copied into m_dir.
    const QString dir = QStringLiteral(HALCYTE_SOURCE_DIR "/examples/scripts/");
    QTest::newRow("call-pop lookup")
        << QStringList{QStringLiteral("--call"), QStringLiteral("CallerIdNumber=1 (617) 555-1234"),
                       dir + QStringLiteral("callpop-lookup.vbs")}
        << QStringList{QStringLiteral("Incoming call from (617) 555-1234"),
                       QStringLiteral("Caller: Acme Corp. - Jane Doe (account 1001)")};
    QTest::newRow("call-pop unknown caller")
        << QStringList{QStringLiteral("--call"), QStringLiteral("CallerIdName=Bob"), QStringLiteral("--call"),
                       QStringLiteral("CallerIdNumber=555 0000"), dir + QStringLiteral("callpop-lookup.vbs")}
        << QStringList{QStringLiteral("Caller: Bob (not in the directory)")};
    // CallerIdName is never given here, so the ringing line has an empty name between two spaces:
    // "Call 7 from  is ringing". The three --event options name the procedures whose output is
    // expected.
    QTest::newRow("call-event procedures")
        << QStringList{QStringLiteral("--call"), QStringLiteral("CallID=7"), QStringLiteral("--call"),
                       QStringLiteral("CallState=2"), QStringLiteral("--event"), QStringLiteral("OnOffering"),
                       QStringLiteral("--event"), QStringLiteral("OnConnect"), QStringLiteral("--event"),
                       QStringLiteral("OnDisconnect"), dir + QStringLiteral("callevent-procedures.vbs")}
        << QStringList{QStringLiteral("Call 7 from  is ringing"), QStringLiteral("Connected (1 answered so far)"),
                       QStringLiteral("it was answered")};
    QTest::newRow("number rules")
        << QStringList{dir + QStringLiteral("number-rules.vbs")}
        << QStringList{QStringLiteral("-> 16175551234  [North American number in canonical form]"),
                       QStringLiteral("Handled error 13: Type mismatch"), QStringLiteral("Rules: 3, samples: 4")};
}

void Runner::examples()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, expected);
    const Result r = run(args);
    // stderr is compared before the exit code, so a failing run shows its error text first.
    QCOMPARE(r.err, QString());
    QCOMPARE(r.exitCode, 0);
    // Only containment is checked, so extra output and the order of lines do not matter. On
    // failure the whole output is printed.
    for (const QString &line : expected)
        QVERIFY2(r.out.contains(line), qPrintable(r.out));
}

QTEST_GUILESS_MAIN(Runner)
#include "tst_Runner.moc"
