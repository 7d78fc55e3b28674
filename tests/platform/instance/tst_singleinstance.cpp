/*
 * Tests SingleInstanceGuard by running this same binary as child processes that claim a service
 * name. The cases are a shared session bus, an unreachable bus, and one private bus per child,
 * where the guards must meet through a lock file and socket. main chooses the child role from
 * --claim. startChild builds the environment and command line, and firstLine reads the child's
 * one-line reports. A second claim must print "secondary", exit 0 and deliver its arguments to the
 * primary, which prints them joined by | and exits.
 */
#include "SingleInstanceGuard.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

// The test program doubles as the other instance:
//   tst_singleinstance --claim SERVICE [ARGS...]
// claims, prints "primary" or "secondary"; a primary then prints the
// arguments of the first refused start and exits.
int runChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // mid(2) drops the program path and --claim. takeFirst then removes the service name, leaving
    // only the arguments that claim forwards.
    QStringList args = app.arguments().mid(2);
    SingleInstanceGuard guard(args.takeFirst());
    const bool primary = guard.claim(args);
    std::printf("%s\n", primary ? "primary" : "secondary");
    // Flushing lets the parent read the line while this child keeps running.
    std::fflush(stdout);
    if (!primary)
        return 0;
    QObject::connect(&guard, &SingleInstanceGuard::activationRequested, &app, [](const QStringList &passed) {
        std::printf("activated %s\n", qPrintable(passed.join(QLatin1Char('|'))));
        QCoreApplication::exit(0);
    });
    // A primary that is never activated exits with 1 after 10 s, so the parent's exit-code check
    // fails instead of hanging.
    QTimer::singleShot(10000, &app, [] { QCoreApplication::exit(1); });
    return app.exec();
}

// Shared keeps the inherited bus, None points the bus address at a path that does not exist, and
// OwnBus gives each child a separate bus.
enum class Bus { Shared, None, OwnBus };

QProcess *startChild(const QString &service, const QStringList &args, Bus bus)
{
    // The caller owns the returned process; the tests hold it in a unique_ptr.
    auto *process = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (bus == Bus::None)
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    process->setProcessEnvironment(env);
    const QStringList childArgs = QStringList{QStringLiteral("--claim"), service} + args;
    // dbus-run-session starts a private bus for this child alone, so two children cannot see each
    // other's names on the bus.
    if (bus == Bus::OwnBus)
        process->start(QStringLiteral("dbus-run-session"),
                       QStringList{QStringLiteral("--"), QCoreApplication::applicationFilePath()} + childArgs);
    else
        process->start(QCoreApplication::applicationFilePath(), childArgs);
    return process;
}

QString firstLine(QProcess *process)
{
    // Blocks for up to 10 s only when no complete line is buffered yet. A timeout yields an empty
    // string, which fails the comparison.
    if (!process->canReadLine())
        process->waitForReadyRead(10000);
    return QString::fromUtf8(process->readLine()).trimmed();
}

} // namespace

Q_DECLARE_METATYPE(Bus)

class SingleInstanceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondStartActivatesTheFirst_data()
    {
        QTest::addColumn<Bus>("bus");
        QTest::newRow("session bus") << Bus::Shared;
        QTest::newRow("no bus: lock file and socket") << Bus::None;
        QTest::newRow("a bus each: lock file and socket") << Bus::OwnBus;
    }

    void secondStartActivatesTheFirst()
    {
        QFETCH(Bus, bus);
        // The suffix is the enum value, so each row claims its own name and rows cannot collide.
        const QString service = QStringLiteral("com.qelmark.HalcyteTest.n%1").arg(int(bus));
        std::unique_ptr<QProcess> first(startChild(service, {}, bus));
        QCOMPARE(firstLine(first.get()), QStringLiteral("primary"));

        // "x y" checks that an argument containing a space arrives whole: the primary reports
        // "/compact|x y".
        std::unique_ptr<QProcess> second(startChild(service, {QStringLiteral("/compact"), QStringLiteral("x y")}, bus));
        QVERIFY(second->waitForFinished(10000));
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(QString::fromUtf8(second->readAllStandardOutput()).trimmed(), QStringLiteral("secondary"));

        // The primary exits 0 only through the activation handler, since its timeout exits with 1.
        QVERIFY(first->waitForFinished(10000));
        QCOMPARE(first->exitCode(), 0);
        QCOMPARE(firstLine(first.get()), QStringLiteral("activated /compact|x y"));
    }

    void nameIsFreeAgainAfterThePrimaryEnds()
    {
        const QString service = QStringLiteral("com.qelmark.HalcyteTest.release");
        {
            // The scope ends this guard's life, so a second guard in the same process must be able
            // to claim the name.
            SingleInstanceGuard guard(service);
            QVERIFY(guard.claim({}));
        }
        SingleInstanceGuard again(service);
        QVERIFY(again.claim({}));
    }

    void deadPrimaryLeavesNoStaleLock()
    {
        const QString service = QStringLiteral("com.qelmark.HalcyteTest.stale");
        std::unique_ptr<QProcess> first(startChild(service, {}, Bus::None));
        QCOMPARE(firstLine(first.get()), QStringLiteral("primary"));
        // kill gives the primary no chance to clean up; the next child must still become primary.
        first->kill();
        first->waitForFinished();

        std::unique_ptr<QProcess> next(startChild(service, {}, Bus::None));
        QCOMPARE(firstLine(next.get()), QStringLiteral("primary"));
        next->kill();
        next->waitForFinished();
    }
};

int main(int argc, char **argv)
{
    // argc > 2 requires a service name after --claim; any other command line runs the test suite.
    if (argc > 2 && qstrcmp(argv[1], "--claim") == 0)
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    SingleInstanceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
