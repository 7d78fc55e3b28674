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
    QStringList args = app.arguments().mid(2);
    SingleInstanceGuard guard(args.takeFirst());
    const bool primary = guard.claim(args);
    std::printf("%s\n", primary ? "primary" : "secondary");
    std::fflush(stdout);
    if (!primary)
        return 0;
    QObject::connect(&guard, &SingleInstanceGuard::activationRequested, &app, [](const QStringList &passed) {
        std::printf("activated %s\n", qPrintable(passed.join(QLatin1Char('|'))));
        QCoreApplication::exit(0);
    });
    QTimer::singleShot(10000, &app, [] { QCoreApplication::exit(1); });
    return app.exec();
}

QProcess *startChild(const QString &service, const QStringList &args, bool withBus)
{
    auto *process = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!withBus)
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    process->setProcessEnvironment(env);
    process->start(QCoreApplication::applicationFilePath(),
                   QStringList{QStringLiteral("--claim"), service} + args);
    return process;
}

QString firstLine(QProcess *process)
{
    if (!process->canReadLine())
        process->waitForReadyRead(10000);
    return QString::fromUtf8(process->readLine()).trimmed();
}

} // namespace

class SingleInstanceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondStartActivatesTheFirst_data()
    {
        QTest::addColumn<bool>("withBus");
        QTest::newRow("session bus") << true;
        QTest::newRow("no bus: lock file and socket") << false;
    }

    void secondStartActivatesTheFirst()
    {
        QFETCH(bool, withBus);
        const QString service = QStringLiteral("com.qelmark.HalcyteTest.n%1").arg(withBus);
        std::unique_ptr<QProcess> first(startChild(service, {}, withBus));
        QCOMPARE(firstLine(first.get()), QStringLiteral("primary"));

        std::unique_ptr<QProcess> second(startChild(service, {QStringLiteral("/compact"), QStringLiteral("x y")}, withBus));
        QVERIFY(second->waitForFinished(10000));
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(QString::fromUtf8(second->readAll()).trimmed(), QStringLiteral("secondary"));

        QVERIFY(first->waitForFinished(10000));
        QCOMPARE(first->exitCode(), 0);
        QCOMPARE(firstLine(first.get()), QStringLiteral("activated /compact|x y"));
    }

    void nameIsFreeAgainAfterThePrimaryEnds()
    {
        const QString service = QStringLiteral("com.qelmark.HalcyteTest.release");
        {
            SingleInstanceGuard guard(service);
            QVERIFY(guard.claim({}));
        }
        SingleInstanceGuard again(service);
        QVERIFY(again.claim({}));
    }

    void deadPrimaryLeavesNoStaleLock()
    {
        const QString service = QStringLiteral("com.qelmark.HalcyteTest.stale");
        std::unique_ptr<QProcess> first(startChild(service, {}, false));
        QCOMPARE(firstLine(first.get()), QStringLiteral("primary"));
        first->kill();
        first->waitForFinished();

        std::unique_ptr<QProcess> next(startChild(service, {}, false));
        QCOMPARE(firstLine(next.get()), QStringLiteral("primary"));
        next->kill();
        next->waitForFinished();
    }
};

int main(int argc, char **argv)
{
    if (argc > 2 && qstrcmp(argv[1], "--claim") == 0)
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    SingleInstanceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
