/*
 * Checks how SwitchConfig turns JSON into devices and lines, which configurations it rejects with
 * SwitchConfigError, and where load() looks for its file. Each case builds only the JSON it needs,
 * mostly through oneLine, and relies on fromJson filling in defaults for absent keys. init clears
 * HALCYTE_SWITCH_CONFIG before every test, so the file lookup test always begins with no variable
 * set.
 */
#include "SwitchConfig.h"
#include "TapiConstants.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

// The simulated switch's configuration file.
class TestSwitchConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void featureLists();
    void invalidConfigurations_data();
    void invalidConfigurations();
    void fileIsFoundByEnvironmentThenConfigFolder();
};

namespace {

// Wraps a single line object in one device inside the devices array, so a test can hand fromJson
// one line and read it back as devices[0].lines[0].
QJsonObject oneLine(const QJsonObject &line)
{
    return {{"devices", QJsonArray{QJsonObject{{"lines", QJsonArray{line}}}}}};
}

// Parent folders are created first because the config folder may not exist yet; QVERIFY only
// returns from this helper, so the calling test carries on after a failed open.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

void TestSwitchConfig::init()
{
    qunsetenv("HALCYTE_SWITCH_CONFIG");
}

void TestSwitchConfig::featureLists()
{
    // Feature names match regardless of case ("HOLD"), "all" sets every address feature and
    // "-unpark" then removes one, and generateDigitSupport 2 must give LINEDIGITMODE_DTMF.
    const SwitchConfig config = SwitchConfig::fromJson(oneLine({
        {"dialableAddress", "55"},
        {"callFeatures", QJsonArray{"answer", "drop", "HOLD"}},
        {"addressFeatures", QJsonArray{"all", "-unpark"}},
        {"generateDigitSupport", 2},
    }));
    QCOMPARE(config.devices.size(), std::size_t(1));
    const SwitchLineConfig &line = config.devices[0].lines[0];
    QCOMPARE(line.name, QStringLiteral("Line 55"));
    QCOMPARE(line.callFeatures, LINECALLFEATURE_ANSWER | LINECALLFEATURE_DROP | LINECALLFEATURE_HOLD);
    QVERIFY(line.addressFeatures & LINEADDRFEATURE_MAKECALL);
    QCOMPARE(line.addressFeatures & LINEADDRFEATURE_UNPARK, 0u);
    QCOMPARE(line.generateDigitSupport, LINEDIGITMODE_DTMF);
    // Absent keys keep their defaults.
    QCOMPARE(config.parkOrbitFirst, 700);
    QCOMPARE(config.devices[0].permanentId, 0x10001);
}

void TestSwitchConfig::invalidConfigurations_data()
{
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<QString>("message");

    // Each row pairs a rejected configuration with text that the error message must contain.
    QTest::newRow("line without number") << oneLine({{"name", "x"}}) << "dialableAddress";
    QTest::newRow("unknown feature") << oneLine({{"dialableAddress", "1"}, {"callFeatures", QJsonArray{"TELEPORT"}}}) << "TELEPORT";
    QTest::newRow("feature not a list") << oneLine({{"dialableAddress", "1"}, {"callFeatures", true}}) << "callFeatures";
    QTest::newRow("device without lines") << QJsonObject{{"devices", QJsonArray{QJsonObject{}}}} << "at least one line";
    QTest::newRow("extension twice") << QJsonObject{{"devices", QJsonArray{
        QJsonObject{{"lines", QJsonArray{QJsonObject{{"dialableAddress", "5"}}}}},
        QJsonObject{{"lines", QJsonArray{QJsonObject{{"dialableAddress", "5"}}}}}}}} << "configured twice";
    // 705 lies inside the default orbit range that starts at 700.
    QTest::newRow("extension in the orbit range") << oneLine({{"dialableAddress", "705"}}) << "park orbit";
    // first 9 after last 1 is rejected.
    QTest::newRow("orbits reversed") << QJsonObject{{"parkOrbits", QJsonObject{{"first", 9}, {"last", 1}}}} << "parkOrbits";
    QTest::newRow("delay not a number") << QJsonObject{{"answerDelayMs", "soon"}} << "answerDelayMs";
}

void TestSwitchConfig::invalidConfigurations()
{
    QFETCH(QJsonObject, json);
    QFETCH(QString, message);
    try {
        SwitchConfig::fromJson(json);
        // Reached only when fromJson returns normally; an exception of another type is not caught
        // here.
        QFAIL("accepted");
    } catch (const SwitchConfigError &e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(message), e.what());
    }
}

void TestSwitchConfig::fileIsFoundByEnvironmentThenConfigFolder()
{
    // Nothing configured: the built-in switch.
    QCOMPARE(SwitchConfig::load().devices.size(), std::size_t(2));

    const QString folderFile = qEnvironmentVariable("XDG_CONFIG_HOME") + "/qelmark/switch.json";
    QCOMPARE(SwitchConfig::defaultPath(), folderFile);
    writeFile(folderFile, QJsonDocument(oneLine({{"dialableAddress", "11"}})).toJson());
    QCOMPARE(SwitchConfig::load().devices[0].lines[0].dialableAddress, QStringLiteral("11"));

    QTemporaryDir dir;
    const QString named = dir.filePath("office.json");
    writeFile(named, QJsonDocument(oneLine({{"dialableAddress", "22"}})).toJson());
    // The variable wins over the folder file, which still holds "11".
    qputenv("HALCYTE_SWITCH_CONFIG", named.toUtf8());
    QCOMPARE(SwitchConfig::load().devices[0].lines[0].dialableAddress, QStringLiteral("22"));

    // A broken or missing file named by the variable throws instead of falling back to the folder
    // file.
    writeFile(named, "{ not json");
    QVERIFY_THROWS_EXCEPTION(SwitchConfigError, SwitchConfig::load());
    qputenv("HALCYTE_SWITCH_CONFIG", dir.filePath("missing.json").toUtf8());
    QVERIFY_THROWS_EXCEPTION(SwitchConfigError, SwitchConfig::load());
    // Removing the folder file lets a later run see the built-in switch again; the QTemporaryDir
    // deletes office.json itself when it goes out of scope.
    QFile::remove(folderFile);
}

QTEST_GUILESS_MAIN(TestSwitchConfig)
#include "tst_switchconfig.moc"
