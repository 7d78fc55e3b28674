/*
 * Checks two platform queries with Qt Test: ReadFileVersionStrings, which reads version strings
 * stamped into an executable, and installedDataAccessVersion, which reports the SQLite driver's
 * version. The running test binary must carry its stamp. Empty, plain-text, truncated or corrupt
 * ELF input, a foreign executable and a missing path must each give an empty result rather than an
 * error.
 */
#include "DataAccess.h"
#include "FileVersionInfo.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

class SystemFactsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stampedExecutableCarriesItsStrings()
    {
        // Reads the running test binary itself, so the build has to stamp it with these strings
        // and with the HALCYTE_VERSION macro.
        const FileVersionStrings strings = ReadFileVersionStrings(QCoreApplication::applicationFilePath());
        QCOMPARE(strings.description, QStringLiteral("Version stamp probe"));
        QCOMPARE(strings.internalName, QStringLiteral("tst_systemfacts"));
        QCOMPARE(strings.productVersion, QStringLiteral(HALCYTE_VERSION));
    }

    void otherFilesCarryNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("just some text");
        QTest::newRow("truncated elf") << QByteArray("\x7f" "ELF\x02\x01\x01");
        // The explicit length of 7 keeps exactly the header bytes, with no terminating zero,
        // before the 0xff padding is appended.
        QByteArray bogus("\x7f" "ELF\x02\x01\x01", 7);
        bogus.append(200, '\xff');   // section table far outside the file
        QTest::newRow("corrupt elf") << bogus;
    }

    void otherFilesCarryNothing()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QVERIFY(ReadFileVersionStrings(path).isEmpty());
    }

    void foreignExecutableAndMissingFileCarryNothing()
    {
        QVERIFY(ReadFileVersionStrings(QStringLiteral("/bin/sh")).isEmpty());
        QVERIFY(ReadFileVersionStrings(QStringLiteral("/nonexistent/file")).isEmpty());
    }

    void sqliteDriverReportsItsVersion()
    {
        const QString version = installedDataAccessVersion();
        // The version is printed on failure so a wrong driver shows what it reported.
        QVERIFY2(version.startsWith(QLatin1String("3.")), qPrintable(version));
    }
};

QTEST_GUILESS_MAIN(SystemFactsTest)
#include "tst_systemfacts.moc"
