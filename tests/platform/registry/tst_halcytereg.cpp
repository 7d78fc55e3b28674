/*
 * Runs the halcyte-reg executable as a child process and checks its stdout, stderr, exit code and
 * the registry contents it leaves. init rebuilds a fixture key in the per-user hive through the
 * Registry API before every test, and the data-driven tests feed each row's arguments and standard
 * input to reg(), often following with a query whose output is compared whole. Other tests cover
 * export and import round trips, import of several file formats, refusal of faulty or huge files
 * with nothing changed, an import that runs out of file space, and the prompt before an export
 * overwrites a file.
 */
#include "Registry.h"

#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <unistd.h>

using namespace Registry;

namespace {

// Result of one run; the default exitCode of -1 is what reg() returns when the process does not
// finish normally, so it never equals an expected 0 or 1.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts the binary from HALCYTE_BIN_DIR, writes input to its stdin and waits up to 30 seconds;
// childSetup runs inside the child before the program starts, which is where per-process limits
// can be set.
Run reg(const QStringList &arguments, const QByteArray &input = {},
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
        const std::function<void()> &childSetup = {})
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (childSetup)
        process.setChildProcessModifier(childSetup);
    process.start(QStringLiteral(HALCYTE_BIN_DIR "/halcyte-reg"), arguments);
    process.write(input);
    // Closing stdin gives any prompt an end of input once input runs out, which the rows that
    // answer nothing rely on instead of hanging.
    process.closeWriteChannel();
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

const QString kFixture = QStringLiteral("Software\\Fixture");
const QString kDone = QStringLiteral("The operation completed successfully.\n");
// Rows match this as a prefix of stderr, or after trimming, so the trailing text and newline do
// not matter.
const QString kNotFound = QStringLiteral("ERROR: The system was unable to find the specified registry key or value.");

} // namespace

class TestHalcyteReg : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void commands_data();
    void commands();
    void exportImportRoundTrip_data();
    void exportImportRoundTrip();
    void importFormats_data();
    void importFormats();
    void importIsAllOrNothing_data();
    void importIsAllOrNothing();
    void importRefusesHugeInput();
    void importOfBothHivesOnAFullDisk();
    void exportAsksBeforeOverwriting();
};

// HKCU\Software\Fixture: Name, Count, the default value, Bin, List, and a
// subkey Child with Inner.
void TestHalcyteReg::init()
{
    // Opening a hive with an empty path and deleting Software removes keys left by earlier rows,
    // such as HKLM\Software\New\Deep, from both hives.
    for (Hive hive : {Hive::CurrentUser, Hive::LocalMachine}) {
        if (RegistryKey::exists(hive, QStringLiteral("Software")))
            RegistryKey::open(hive, QString(), Access::FullAccess).deleteSubKey(QStringLiteral("Software"));
    }
    RegistryKey key = RegistryKey::open(Hive::CurrentUser, kFixture, Access::FullAccess, true);
    key.writeString(QStringLiteral("Name"), QStringLiteral("Alice"));
    key.writeDWord(QStringLiteral("Count"), 42);
    // A value with an empty name is the key's default value, which query prints as (Default).
    key.writeString(QString(), QStringLiteral("def"));
    key.writeBinary(QStringLiteral("Bin"), QByteArray("\x01\xab", 2));
    key.writeMultiString(QStringLiteral("List"), {QStringLiteral("a"), QStringLiteral("b")});
    key.openSubKey(QStringLiteral("Child"), Access::FullAccess, true).writeDWord(QStringLiteral("Inner"), 1);
}

void TestHalcyteReg::commands_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    // Compared whole, so prompts and blank lines count.
    QTest::addColumn<QString>("output");       // the whole of stdout
    // An empty string means stderr must be empty; otherwise only its start is checked.
    QTest::addColumn<QString>("error");        // the start of stderr
    QTest::addColumn<QStringList>("check");    // a command run afterwards...
    QTest::addColumn<QString>("checkOutput");  // ...and its whole stdout

    // Values appear in the order init wrote them; Count 42 prints as 0x2a, binary as uppercase
    // hex, and a multi-string joined by a literal \0.
    const QString listing = QStringLiteral("\nHKEY_CURRENT_USER\\Software\\Fixture\n"
                                           "    Name    REG_SZ    Alice\n"
                                           "    Count    REG_DWORD    0x2a\n"
                                           "    (Default)    REG_SZ    def\n"
                                           "    Bin    REG_BINARY    01AB\n"
                                           "    List    REG_MULTI_SZ    a\\0b\n");
    const QStringList queryName{"query", "HKCU\\Software\\Fixture", "/v", "Name"};
    // A single-value query prints the key, the value line and a closing blank line.
    const auto nameIs = [](const char *data) {
        return QStringLiteral("\nHKEY_CURRENT_USER\\Software\\Fixture\n    Name    REG_SZ    %1\n\n")
            .arg(QLatin1StringView(data));
    };

    // Hive abbreviations and key names match regardless of case, while output uses the full hive
    // name and the stored spelling; subkeys follow the values as bare paths.
    QTest::newRow("query key") << QStringList{"query", "hkcu\\SOFTWARE\\fixture"} << QByteArray() << 0
                               << listing + QStringLiteral("\nHKEY_CURRENT_USER\\Software\\Fixture\\Child\n")
                               << QString() << QStringList() << QString();
    QTest::newRow("query /s") << QStringList{"QUERY", "HKEY_CURRENT_USER\\Software\\Fixture", "/s"} << QByteArray()
                              << 0
                              << listing
                                     + QStringLiteral("\nHKEY_CURRENT_USER\\Software\\Fixture\\Child\n"
                                                      "    Inner    REG_DWORD    0x1\n")
                              << QString() << QStringList() << QString();
    // The value name matches regardless of case, and the line shows its stored spelling Count.
    QTest::newRow("query /v in stored spelling")
        << QStringList{"query", "HKCU\\Software\\Fixture", "/v", "COUNT"} << QByteArray() << 0
        << QStringLiteral("\nHKEY_CURRENT_USER\\Software\\Fixture\n    Count    REG_DWORD    0x2a\n\n") << QString()
        << QStringList() << QString();
    // A dash works as a switch prefix as well as a slash.
    QTest::newRow("query /ve") << QStringList{"query", "HKCU\\Software\\Fixture", "-ve"} << QByteArray() << 0
                               << QStringLiteral("\nHKEY_CURRENT_USER\\Software\\Fixture\n    (Default)    REG_SZ    def\n\n")
                               << QString() << QStringList() << QString();
    // An unset default value still prints a line, with (value not set), and exits 0.
    QTest::newRow("query /ve not set")
        << QStringList{"query", "HKCU\\Software\\Fixture\\Child", "/ve"} << QByteArray() << 0
        << QStringLiteral("\nHKEY_CURRENT_USER\\Software\\Fixture\\Child\n    (Default)    REG_SZ    (value not set)\n\n")
        << QString() << QStringList() << QString();
    // /v with /s searches every subkey below the start key and ends with a count of matches.
    QTest::newRow("query /v /s searches") << QStringList{"query", "HKCU\\Software", "/v", "inner", "/s"}
                                          << QByteArray() << 0
                                          << QStringLiteral("\nHKEY_CURRENT_USER\\Software\\Fixture\\Child\n"
                                                            "    Inner    REG_DWORD    0x1\n"
                                                            "\nEnd of search: 1 match(es) found.\n")
                                          << QString() << QStringList() << QString();
    QTest::newRow("query missing key") << QStringList{"query", "HKCU\\Software\\Nothing"} << QByteArray() << 1
                                       << QString() << kNotFound << QStringList() << QString();
    // The key header reaches stdout before the error goes to stderr.
    QTest::newRow("query missing value") << QStringList{"query", "HKCU\\Software\\Fixture", "/v", "Nothing"}
                                         << QByteArray() << 1
                                         << QStringLiteral("\nHKEY_CURRENT_USER\\Software\\Fixture\n") << kNotFound
                                         << QStringList() << QString();
    QTest::newRow("unknown hive") << QStringList{"query", "HKCR\\Software"} << QByteArray() << 1 << QString()
                                  << QStringLiteral("ERROR: Invalid key name.") << QStringList() << QString();
    QTest::newRow("unknown command") << QStringList{"copy", "HKCU\\A", "HKCU\\B"} << QByteArray() << 1 << QString()
                                     << QStringLiteral("ERROR: Invalid syntax") << QStringList() << QString();
    QTest::newRow("unknown switch") << QStringList{"query", "HKCU\\Software", "/x"} << QByteArray() << 1 << QString()
                                    << QStringLiteral("ERROR: Invalid syntax.") << QStringList() << QString();

    // maybe is no answer, so the prompt repeats and yes then overwrites; the prompt echoes the
    // name as typed while the stored name stays Name.
    QTest::newRow("add overwrite yes")
        << QStringList{"add", "HKCU\\Software\\Fixture", "/v", "name", "/d", "Bob"} << QByteArray("maybe\nyes\n") << 0
        << QStringLiteral("Value name exists, overwrite(Yes/No)? Value name exists, overwrite(Yes/No)? ") + kDone
        << QString() << queryName << nameIs("Bob");
    QTest::newRow("add overwrite no")
        << QStringList{"add", "HKCU\\Software\\Fixture", "/v", "Name", "/d", "Bob"} << QByteArray("n\n") << 1
        << QStringLiteral("Value Name exists, overwrite(Yes/No)? The operation was canceled by the user.\n")
        << QString() << queryName << nameIs("Alice");
    // An empty stdin counts as a refusal, leaving Alice in place.
    QTest::newRow("add overwrite at end of input")
        << QStringList{"add", "HKCU\\Software\\Fixture", "/v", "Name", "/d", "Bob"} << QByteArray() << 1
        << QStringLiteral("Value Name exists, overwrite(Yes/No)? The operation was canceled by the user.\n")
        << QString() << queryName << nameIs("Alice");
    // /f skips the prompt, and the value's type changes from REG_SZ to REG_DWORD, with 7 shown as
    // 0x7.
    QTest::newRow("add /f changes type")
        << QStringList{"add", "HKCU\\Software\\Fixture", "/v", "Name", "/t", "REG_DWORD", "/d", "7", "/f"}
        << QByteArray() << 0 << kDone << QString() << queryName
        << QStringLiteral("\nHKEY_CURRENT_USER\\Software\\Fixture\n    Name    REG_DWORD    0x7\n\n");
    // The type name matches in any case, /s sets the separator, and x,,y gives three items with an
    // empty middle one; the missing keys New and Deep are created.
    QTest::newRow("add multi-string with separator")
        << QStringList{"add", "HKLM\\Software\\New\\Deep", "/v", "L", "/t", "reg_multi_sz", "/s", ",", "/d", "x,,y"}
        << QByteArray() << 0 << kDone << QString() << QStringList{"query", "HKEY_LOCAL_MACHINE\\Software\\New\\Deep"}
        << QStringLiteral("\nHKEY_LOCAL_MACHINE\\Software\\New\\Deep\n    L    REG_MULTI_SZ    x\\0\\0y\n");
    // Without /s the separator is the two characters backslash and 0.
    QTest::newRow("add multi-string default separator")
        << QStringList{"add", "HKCU\\Software\\M", "/v", "L", "/t", "REG_MULTI_SZ", "/d", "one\\0two"}
        << QByteArray() << 0 << kDone << QString() << QStringList{"query", "HKCU\\Software\\M"}
        << QStringLiteral("\nHKEY_CURRENT_USER\\Software\\M\n    L    REG_MULTI_SZ    one\\0two\n");
    // Hex digits are taken in either case and printed uppercase.
    QTest::newRow("add binary and dword in hex")
        << QStringList{"add", "HKCU\\Software\\B", "/v", "b", "/t", "REG_BINARY", "/d", "00fF7a"} << QByteArray() << 0
        << kDone << QString() << QStringList{"query", "HKCU\\Software\\B"}
        << QStringLiteral("\nHKEY_CURRENT_USER\\Software\\B\n    b    REG_BINARY    00FF7A\n");
    // /d without /v writes the default value.
    QTest::newRow("add default value by /d alone")
        << QStringList{"add", "HKCU\\Software\\D", "/d", "x"} << QByteArray() << 0 << kDone << QString()
        << QStringList{"query", "HKCU\\Software\\D"}
        << QStringLiteral("\nHKEY_CURRENT_USER\\Software\\D\n    (Default)    REG_SZ    x\n");
    // Without /v or /d only the key path is created, and a query of its parent lists the new
    // subkey.
    QTest::newRow("add key only") << QStringList{"add", "HKCU\\Software\\Empty\\Key"} << QByteArray() << 0 << kDone
                                  << QString() << QStringList{"query", "HKCU\\Software\\Empty"}
                                  << QStringLiteral("\nHKEY_CURRENT_USER\\Software\\Empty\n"
                                                    "HKEY_CURRENT_USER\\Software\\Empty\\Key\n");
    // 4294967296 is 2 to the 32nd, one past the largest DWORD; the empty check output shows that
    // not even the key X was created.
    QTest::newRow("add bad dword") << QStringList{"add", "HKCU\\Software\\X", "/v", "d", "/t", "REG_DWORD", "/d", "4294967296"}
                                   << QByteArray() << 1 << QString() << QStringLiteral("ERROR: Invalid REG_DWORD data")
                                   << QStringList{"query", "HKCU\\Software\\X"} << QString();
    // abc has an odd number of hex digits, so it cannot form whole bytes.
    QTest::newRow("add bad binary") << QStringList{"add", "HKCU\\Software\\X", "/v", "b", "/t", "REG_BINARY", "/d", "abc"}
                                    << QByteArray() << 1 << QString() << QStringLiteral("ERROR: Invalid REG_BINARY data")
                                    << QStringList() << QString();
    QTest::newRow("add unsupported type")
        << QStringList{"add", "HKCU\\Software\\X", "/v", "e", "/t", "REG_EXPAND_SZ", "/d", "%PATH%"} << QByteArray() << 1
        << QString() << QStringLiteral("ERROR: Invalid type \"REG_EXPAND_SZ\"") << QStringList() << QString();
    QTest::newRow("add /v and /ve") << QStringList{"add", "HKCU\\Software\\X", "/v", "a", "/ve"} << QByteArray() << 1
                                    << QString() << QStringLiteral("ERROR: Invalid syntax.") << QStringList() << QString();

    // Y is accepted, and the prompt shows the stored spelling Bin for BIN; afterwards a query of
    // the value prints only the key header.
    QTest::newRow("delete value yes")
        << QStringList{"delete", "HKCU\\Software\\Fixture", "/v", "BIN"} << QByteArray("Y\n") << 0
        << QStringLiteral("Delete the registry value Bin (Yes/No)? ") + kDone << QString()
        << QStringList{"query", "HKCU\\Software\\Fixture", "/v", "Bin"} << QStringLiteral("\nHKEY_CURRENT_USER\\Software\\Fixture\n");
    QTest::newRow("delete default value /f")
        << QStringList{"delete", "HKCU\\Software\\Fixture", "/ve", "/f"} << QByteArray() << 0 << kDone << QString()
        << QStringList{"query", "HKCU\\Software\\Fixture", "/ve"}
        << QStringLiteral("\nHKEY_CURRENT_USER\\Software\\Fixture\n    (Default)    REG_SZ    (value not set)\n\n");
    // /va removes every value but keeps the subkey Child.
    QTest::newRow("delete all values")
        << QStringList{"delete", "HKCU\\Software\\Fixture", "/va"} << QByteArray("yes\n") << 0
        << QStringLiteral("Delete all values under the registry key HKEY_CURRENT_USER\\Software\\Fixture (Yes/No)? ")
               + kDone
        << QString() << QStringList{"query", "HKCU\\Software\\Fixture"}
        << QStringLiteral("\nHKEY_CURRENT_USER\\Software\\Fixture\nHKEY_CURRENT_USER\\Software\\Fixture\\Child\n");
    QTest::newRow("delete key no")
        << QStringList{"delete", "HKCU\\Software\\fixture\\child"} << QByteArray("no\n") << 1
        << QStringLiteral("Permanently delete the registry key HKEY_CURRENT_USER\\Software\\Fixture\\Child (Yes/No)? "
                          "The operation was canceled by the user.\n")
        << QString() << QStringList{"query", "HKCU\\Software\\Fixture\\Child"}
        << QStringLiteral("\nHKEY_CURRENT_USER\\Software\\Fixture\\Child\n    Inner    REG_DWORD    0x1\n");
    QTest::newRow("delete value at end of input")
        << QStringList{"delete", "HKCU\\Software\\Fixture", "/v", "Name"} << QByteArray() << 1
        << QStringLiteral("Delete the registry value Name (Yes/No)? The operation was canceled by the user.\n")
        << QString() << queryName << nameIs("Alice");
    // /f deletes the key together with its subkey Child without asking.
    QTest::newRow("delete key /f") << QStringList{"delete", "HKCU\\Software\\Fixture", "/f"} << QByteArray() << 0
                                   << kDone << QString() << QStringList{"query", "HKCU\\Software"}
                                   << QStringLiteral("\nHKEY_CURRENT_USER\\Software\n");
    QTest::newRow("delete missing value") << QStringList{"delete", "HKCU\\Software\\Fixture", "/v", "None", "/f"}
                                          << QByteArray() << 1 << QString() << kNotFound << QStringList() << QString();
    QTest::newRow("delete missing key") << QStringList{"delete", "HKCU\\Software\\None", "/f"} << QByteArray() << 1
                                        << QString() << kNotFound << QStringList() << QString();
    // A bare hive name is refused, and Software and Fixture are still there afterwards.
    QTest::newRow("delete a hive") << QStringList{"delete", "HKCU", "/f"} << QByteArray() << 1 << QString()
                                   << QStringLiteral("ERROR: Invalid key name") << QStringList{"query", "HKCU\\Software"}
                                   << QStringLiteral("\nHKEY_CURRENT_USER\\Software\n"
                                                     "HKEY_CURRENT_USER\\Software\\Fixture\n");
}

void TestHalcyteReg::commands()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(QString, error);
    QFETCH(QStringList, check);
    QFETCH(QString, checkOutput);

    // Each row is run in a fresh process against the fixture that init rebuilt.
    const Run run = reg(arguments, input);
    QCOMPARE(run.out, output);
    // On failure the message shows the stderr actually produced.
    QVERIFY2(error.isEmpty() ? run.err.isEmpty() : run.err.startsWith(error), qPrintable(run.err));
    QCOMPARE(run.exitCode, exitCode);
    // An empty check list means the row has no follow-up command.
    if (!check.isEmpty()) {
        const Run after = reg(check);
        QCOMPARE(after.out, checkOutput);
    }
}

void TestHalcyteReg::exportImportRoundTrip_data()
{
    QTest::addColumn<QStringList>("formatSwitch");
    QTest::addColumn<QByteArray>("fileStart");

    // The default format writes UTF-16LE, so the file starts with the byte-order mark followed by
    // the header text in two-byte units; /reg4 writes 8-bit text with CRLF line ends.
    QTest::newRow("version 5") << QStringList() << QByteArray("\xff\xfeW\0i\0n\0", 8);
    QTest::newRow("REGEDIT4") << QStringList{"/reg4"} << QByteArray("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Fixture]\r\n");
}

// Every kind of value survives export, deletion of the key and import.
void TestHalcyteReg::exportImportRoundTrip()
{
    QFETCH(QStringList, formatSwitch);
    QFETCH(QByteArray, fileStart);

    // Adds values that stress the file format: quotes and backslashes in a name and in data,
    // non-ASCII text, a CRLF inside a string, empty strings and lists, list items that are empty,
    // long and empty binary data, the largest DWORD and a subkey name with a space two levels
    // down.
    RegistryKey key = RegistryKey::open(Hive::CurrentUser, kFixture, Access::FullAccess);
    key.writeString(QStringLiteral("Quote \"and\" back\\slash"), QStringLiteral("C:\\Path\\ \"quoted\" ü 世界"));
    key.writeString(QStringLiteral("Lines"), QStringLiteral("one\r\ntwo"));
    key.writeString(QStringLiteral("Empty"), QString());
    key.writeMultiString(QStringLiteral("EmptyList"), {});
    key.writeMultiString(QStringLiteral("Gaps"), {QString(), QStringLiteral("ä"), QString()});
    QByteArray large(300, '\0');
    // Byte i holds i*7 cut to eight bits, so the values wrap and vary; for example i = 37 gives
    // 259, stored as 3.
    for (int i = 0; i < large.size(); ++i)
        large[i] = char(i * 7);
    key.writeBinary(QStringLiteral("Large"), large);
    key.writeBinary(QStringLiteral("None"), {});
    key.writeDWord(QStringLiteral("Max"), 0xffffffffu);
    key.openSubKey(QStringLiteral("Child\\Grand Child"), Access::FullAccess, true)
        .writeString(QStringLiteral("x"), QStringLiteral("y"));

    // Flattens a key tree into comparable lines, values first and then subkeys; the inner walk is
    // a std::function because a lambda cannot call itself by name.
    const auto snapshot = [](const RegistryKey &root) {
        QStringList lines;
        const std::function<void(const RegistryKey &)> walk = [&](const RegistryKey &k) {
            lines << k.fullPath();
            for (const QString &name : k.valueNames()) {
                QString data;
                switch (k.valueType(name)) {
                case ValueType::String: data = k.readString(name); break;
                case ValueType::DWord: data = QString::number(k.readDWord(name)); break;
                // The item count is appended so lists that join to the same text stay distinct: an
                // empty list gives #0, while the Gaps list gives |ä| with #3.
                case ValueType::MultiString: data = k.readMultiString(name).join(u'|') + u'#'
                                                    + QString::number(k.readMultiString(name).size()); break;
                case ValueType::Binary: data = QString::fromLatin1(k.readBinary(name).toHex()); break;
                }
                lines << QStringLiteral("%1=%2:%3").arg(name, valueTypeName(k.valueType(name)), data);
            }
            for (const QString &child : k.subKeyNames())
                walk(k.openSubKey(child, Access::ReadOnly));
        };
        walk(root);
        return lines;
    };
    // Taken before export, so the comparison covers every value and subkey that export and import
    // carry.
    const QStringList before = snapshot(key);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("fixture.reg"));
    QCOMPARE(reg(QStringList{"export", "HKCU\\Software\\Fixture", file} + formatSwitch).exitCode, 0);
    QFile exported(file);
    QVERIFY(exported.open(QIODevice::ReadOnly));
    const QByteArray bytes = exported.readAll();
    // On failure the message shows the first 80 bytes of the file in hex.
    QVERIFY2(bytes.startsWith(fileStart), bytes.left(80).toHex().constData());

    // Deleting the key first means import must recreate everything rather than leave old values in
    // place.
    QCOMPARE(reg({"delete", "HKCU\\Software\\Fixture", "/f"}).exitCode, 0);
    const Run imported = reg({"import", file});
    QCOMPARE(imported.err, QString());
    QCOMPARE(imported.exitCode, 0);
    // Names, types, data and the subkey tree must all come back exactly as they were.
    QCOMPARE(snapshot(RegistryKey::open(Hive::CurrentUser, kFixture, Access::ReadOnly)), before);
}

void TestHalcyteReg::importFormats_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected");   // query /s of HKCU\Software\Imported, value lines only

    // The file covers comment lines, the default value via @, escaped quotes and backslashes, a
    // hex line continued by a trailing backslash, typed hex forms, a value set and then removed
    // with =-, a short hive name and a subkey created and then deleted, so neither Gone nor Sub
    // may appear in the result.
    const QByteArray v5 =
        "Windows Registry Editor Version 5.00\r\n"
        "\r\n"
        "; a comment\r\n"
        "[HKEY_CURRENT_USER\\Software\\Imported]\r\n"
        "@=\"default\"\r\n"
        "\"Esc\"=\"a\\\\b \\\"c\\\"\"\r\n"
        "\"Num\"=dword:0000ABCD\r\n"
        "\"Bin\"=hex:01,02,\\\r\n"
        "  03,04\r\n"
        "\"Multi\"=hex(7):61,00,62,00,00,00,63,00,00,00,00,00\r\n"
        "\"Sz\"=hex(1):68,00,69,00,00,00\r\n"
        "\"Dw\"=hex(4):01,00,00,00\r\n"
        "\"Gone\"=\"x\"\r\n"
        "\"Gone\"=-\r\n"
        "[HKCU\\Software\\Imported\\Sub]\r\n"
        "\"S\"=\"1\"\r\n"
        "[-HKEY_CURRENT_USER\\Software\\Imported\\Sub]\r\n";
    // Num's hex digits come out as 0xabcd, and hex(4) data is read as a little-endian DWORD,
    // giving 0x1.
    const QStringList v5Values{"    (Default)    REG_SZ    default", "    Esc    REG_SZ    a\\b \"c\"",
                               "    Num    REG_DWORD    0xabcd",    "    Bin    REG_BINARY    01020304",
                               "    Multi    REG_MULTI_SZ    ab\\0c", "    Sz    REG_SZ    hi",
                               "    Dw    REG_DWORD    0x1"};
    // The same text as UTF-16LE with a byte-order mark and as UTF-8 with LF line ends must give
    // identical values.
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    QTest::newRow("version 5, UTF-16LE") << QByteArray(utf16.encode(QString::fromUtf8(v5))) << v5Values;
    QTest::newRow("version 5, UTF-8, LF") << QByteArray(v5).replace("\r\n", "\n") << v5Values;

    // The list's final terminator is optional: One and Bare both give A, and both a lone NUL pair
    // and no data at all give an empty list.
    QTest::newRow("multi-strings without the list's terminator")
        << QByteArray("Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\Software\\Imported]\n"
                      "\"One\"=hex(7):41,00,00,00\n"
                      "\"Bare\"=hex(7):41,00\n"
                      "\"Empty\"=hex(7):00,00\n"
                      "\"Nothing\"=hex(7):\n")
        << QStringList{"    One    REG_MULTI_SZ    A", "    Bare    REG_MULTI_SZ    A", "    Empty    REG_MULTI_SZ    ",
                       "    Nothing    REG_MULTI_SZ    "};
    // In a REGEDIT4 file hex(7) data is 8-bit text; Multi is read as UTF-8 and Latin, which is not
    // valid UTF-8, still yields ä.
    QTest::newRow("REGEDIT4")
        << QByteArray("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Imported]\n"
                      "\"Name \\\"q\\\"\"=\"Grüße\"\n"
                      "\"Multi\"=hex(7):c3,a4,00,62,00,00\n"
                      "\"Latin\"=hex(7):e4,00,00\n")
        << QStringList{"    Name \"q\"    REG_SZ    Grüße", "    Multi    REG_MULTI_SZ    ä\\0b",
                       "    Latin    REG_MULTI_SZ    ä"};
    // The whole file is Latin-1, so its 8-bit byte must be read as ß rather than refused.
    QTest::newRow("REGEDIT4 in Latin-1")
        << QByteArray("REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\Imported]\r\n\"K\"=\"Stra\xdf" "e\"\r\n")
        << QStringList{"    K    REG_SZ    Straße"};
}

void TestHalcyteReg::importFormats()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expected);

    QTemporaryDir dir;
    QFile out(dir.filePath(QStringLiteral("in.reg")));
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();

    // The file is imported unchanged, and stdout must be exactly the success line.
    const Run run = reg({"import", out.fileName()});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.out, kDone);
    const Run query = reg({"query", "HKCU\\Software\\Imported", "/s"});
    // Blank lines are dropped and the key header removed, so a leftover subkey or removed value
    // would appear as an extra line.
    QStringList values = query.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(values.takeFirst(), QStringLiteral("HKEY_CURRENT_USER\\Software\\Imported"));
    QCOMPARE(values, expected);
}

void TestHalcyteReg::importIsAllOrNothing_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("error");

    const QByteArray start = "Windows Registry Editor Version 5.00\r\n\r\n"
                             "[HKEY_CURRENT_USER\\Software\\Fixture]\r\n\"Name\"=\"Changed\"\r\n"
                             "[HKEY_LOCAL_MACHINE\\Software\\Made]\r\n\"x\"=dword:1\r\n"
                             "[-HKEY_CURRENT_USER\\Software\\Fixture\\Child]\r\n";
    QTest::newRow("no header") << QByteArray("[HKEY_CURRENT_USER\\Software\\Fixture]\r\n")
                               << QStringLiteral("ERROR: The file is not a registry file");
    QTest::newRow("unsupported type") << start + "[HKCU\\Software\\Fixture]\r\n\"E\"=hex(2):25,00,00,00\r\n"
                                      << QStringLiteral("ERROR: Line 9 of the file: values of type hex(2)");
    QTest::newRow("bad dword") << start + "[HKCU\\Software\\Fixture]\r\n\"D\"=dword:123456789\r\n"
                               << QStringLiteral("ERROR: Line 9 of the file");
    QTest::newRow("other hive") << start + "[HKEY_CLASSES_ROOT\\x]\r\n" << QStringLiteral("ERROR: Line 8 of the file");
    QTest::newRow("value without key") << QByteArray("REGEDIT4\n\"a\"=\"b\"\n") << QStringLiteral("ERROR: Line 2");
    // The line ends before the string's closing quote.
    QTest::newRow("open string") << start + "[HKCU\\Software\\Fixture]\r\n\"a\"=\"b\r\n"
                                 << QStringLiteral("ERROR: Line 9 of the file: a string has no closing quote");
    // The trailing backslash joins the next line to the hex data, so the key header is read as a
    // hex byte.
    QTest::newRow("continuation into a key") << start + "[HKCU\\Software\\Fixture]\r\n\"a\"=hex:01,\\\r\n[HKCU\\x]\r\n"
                                             << QStringLiteral("ERROR: Line 9 of the file: \"[HKCU\\x]\" is not a hex byte");
    // An empty file column means nothing is written, so the import names a path that does not
    // exist.
    QTest::newRow("missing file") << QByteArray() << QStringLiteral("ERROR: Cannot open");

    // Lines whose meaning is not certain are refused rather than stored as
    // something else.
    const QByteArray in = start + "[HKCU\\Software\\Fixture]\r\n";
    const QString line9 = QStringLiteral("ERROR: Line 9 of the file: ");
    QTest::newRow("dword with 0x") << in + "\"D\"=dword:0x10\r\n" << line9 + "\"0x10\" is not a DWORD";
    QTest::newRow("dword with sign") << in + "\"D\"=dword:+10\r\n" << line9 + "\"+10\" is not a DWORD";
    QTest::newRow("hex byte with sign") << in + "\"B\"=hex:+1\r\n" << line9 + "\"+1\" is not a hex byte";
    QTest::newRow("hex type with 0x") << in + "\"B\"=hex(0x7):00,00\r\n" << line9 + "unknown value data";
    // The length is given explicitly because the char pointer constructor would stop at the
    // embedded NUL.
    QTest::newRow("NUL in a value name") << in + QByteArray("\"a\0b\"=\"x\"\r\n", 12)
                                         << line9 + "a value name cannot contain a NUL character";
    QTest::newRow("NUL in a key name") << start + QByteArray("[HKCU\\Software\\A\0B]\r\n", 20)
                                       << QStringLiteral("ERROR: Line 8 of the file: a key name cannot contain a NUL");
    QTest::newRow("lone surrogate in hex(1)") << in + "\"S\"=hex(1):00,d8,41,00\r\n"
                                              << line9 + "the string data is not valid UTF-16";
    QTest::newRow("lone surrogate in hex(7)") << in + "\"M\"=hex(7):41,00,00,dc,00,00,00,00\r\n"
                                              << line9 + "the string data is not valid UTF-16";
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    QByteArray loneSurrogate = utf16.encode(QString::fromUtf8(in + "\"S\"=\""));
    // The unit is appended as raw bytes, after and apart from the encoded text, so the encoder
    // never sees it.
    loneSurrogate += QByteArray("\x00\xd8", 2);
    loneSurrogate += utf16.encode(QStringLiteral("\"\r\n"));
    QTest::newRow("lone surrogate in a UTF-16 file") << loneSurrogate << line9 + "the text is not valid UTF-16";
    QTest::newRow("continuation at the end of the file") << in + "\"a\"=hex:01,\\\r\n"
                                                        << line9 + "the file ends inside continued hex data";
    QTest::newRow("continuation into an empty line") << in + "\"a\"=hex:01,\\\r\n\r\n\"b\"=\"c\"\r\n"
                                                    << QStringLiteral("ERROR: Line 10 of the file: continued hex data");
    QTest::newRow("lines ended by CR alone") << QByteArray(start).replace("\r\n", "\r")
                                            << QStringLiteral("ERROR: Line 1 of the file: a line ends with a carriage "
                                                              "return alone");
}

// A file with a fault anywhere changes nothing in either hive.
void TestHalcyteReg::importIsAllOrNothing()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, error);

    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("bad.reg"));
    // The missing-file row writes nothing, leaving the path absent.
    if (!file.isEmpty()) {
        QFile out(name);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
    }
    const Run run = reg({"import", name});
    QVERIFY2(run.err.startsWith(error), qPrintable(run.err));
    QCOMPARE(run.exitCode, 1);

    // Each part of the file's valid prefix is checked as not applied: Name is still Alice, Child
    // still exists and HKLM\Software\Made was never made.
    const RegistryKey key = RegistryKey::open(Hive::CurrentUser, kFixture, Access::ReadOnly);
    QCOMPARE(key.readString(QStringLiteral("Name")), QStringLiteral("Alice"));
    QCOMPARE(key.subKeyNames(), QStringList{QStringLiteral("Child")});
    QVERIFY(!RegistryKey::exists(Hive::LocalMachine, QStringLiteral("Software\\Made")));
}

// Input past any registry file's size is refused before it is read whole.
void TestHalcyteReg::importRefusesHugeInput()
{
    QTemporaryDir dir;
    QFile sparse(dir.filePath(QStringLiteral("huge.reg")));
    QVERIFY(sparse.open(QIODevice::WriteOnly));
    // 1 << 30 is 1 GiB, set as the file's length without writing its bytes.
    QVERIFY(sparse.resize(qint64(1) << 30));
    sparse.close();
    // /dev/zero never reaches end of input, while the large file has a large size on disk; both
    // must be refused with a message naming the path.
    for (const QString &file : {QStringLiteral("/dev/zero"), sparse.fileName()}) {
        const Run run = reg({"import", file});
        QVERIFY2(run.err.startsWith(QStringLiteral("ERROR: %1 is larger than").arg(file)), qPrintable(run.err));
        QCOMPARE(run.exitCode, 1);
    }
}

// A file for both hives on a disk that fills up while the machine hive is
// written leaves the per-user hive as it was too. The machine hive is the
// one that grows past the file-size limit of the importing process.
void TestHalcyteReg::importOfBothHivesOnAFullDisk()
{
    QTemporaryDir dir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both variables give this test its own hive files inside dir, so the limit below applies to
    // files only this test uses.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("HALCYTE_MACHINE_HIVE"), dir.filePath(QStringLiteral("machine.hive")));
    QCOMPARE(reg({"add", "HKCU\\Software\\Fixture", "/v", "Name", "/d", "Alice", "/f"}, {}, environment).exitCode, 0);
    QCOMPARE(reg({"add", "HKLM\\Software\\Fixture", "/f"}, {}, environment).exitCode, 0);

    QByteArray file = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Fixture]\n\"Name\"=\"Changed\"\n"
                      "[HKEY_LOCAL_MACHINE\\Software\\Big]\n\"Data\"=hex:00";
    // 1 << 20 repetitions of ,ff plus the leading 00 make 1,048,577 bytes of binary data, far
    // beyond the limit below.
    file += QByteArray(",ff").repeated(1 << 20) + "\n";
    QFile out(dir.filePath(QStringLiteral("both.reg")));
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();

    // 256 KiB, i.e. 262,144 bytes per written file.
    constexpr rlim_t kFileSizeLimit = 256 * 1024;
    const Run run = reg({"import", out.fileName()}, {}, environment, [] {
        // Runs in the child; exit code 99 marks a limit that could not be set, and ignoring
        // SIGXFSZ makes an oversized write fail with an error instead of killing the process,
        // which reg() would report as -1.
        const rlimit limit{kFileSizeLimit, kFileSizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(99);
        std::signal(SIGXFSZ, SIG_IGN);
    });
    if (run.exitCode == 99)
        QSKIP("The file-size limit of a child process cannot be set here.");
    QVERIFY2(run.err.startsWith(QStringLiteral("ERROR: Importing %1 failed; nothing was changed:").arg(out.fileName())),
             qPrintable(run.err));
    QCOMPARE(run.exitCode, 1);
    // The per-user section came first in the file, yet its change must not have been kept.
    QCOMPARE(reg({"query", "HKCU\\Software\\Fixture", "/v", "Name"}, {}, environment).out,
             QStringLiteral("\nHKEY_CURRENT_USER\\Software\\Fixture\n    Name    REG_SZ    Alice\n\n"));
    QCOMPARE(reg({"query", "HKLM\\Software\\Big"}, {}, environment).err.trimmed(), kNotFound);
    // Without the limit the same file goes in whole.
    QCOMPARE(reg({"import", out.fileName()}, {}, environment).exitCode, 0);
    QCOMPARE(reg({"query", "HKCU\\Software\\Fixture", "/v", "Name"}, {}, environment).out,
             QStringLiteral("\nHKEY_CURRENT_USER\\Software\\Fixture\n    Name    REG_SZ    Changed\n\n"));
}

void TestHalcyteReg::exportAsksBeforeOverwriting()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("kept.reg"));
    // The existing content lets the test tell whether export replaced the file.
    QFile existing(file);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("precious");
    existing.close();

    // n refuses, so exit code 1 and the old content remain.
    Run run = reg({"export", "HKCU\\Software\\Fixture", file}, "n\n");
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QStringLiteral("File %1 already exists, overwrite(Yes/No)? The operation was canceled by the user.\n").arg(file));
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), QByteArray("precious"));
    existing.close();

    run = reg({"export", "HKCU\\Software\\Fixture", file}, "yes\n");
    QCOMPARE(run.exitCode, 0);
    QVERIFY(existing.open(QIODevice::ReadOnly));
    // An accepted overwrite writes the default UTF-16LE format, which opens with its byte-order
    // mark.
    QVERIFY(existing.readAll().startsWith("\xff\xfe"));

    // /y skips the overwrite prompt, but a missing source key still fails with the not-found
    // error.
    QCOMPARE(reg({"export", "HKCU\\Software\\Missing", file, "/y"}).err.trimmed(), kNotFound);
}

// No widgets are used, so the test runs without a GUI application object.
QTEST_GUILESS_MAIN(TestHalcyteReg)

#include "tst_halcytereg.moc"
