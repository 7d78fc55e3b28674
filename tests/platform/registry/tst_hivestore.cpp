/*
 * Qt Test suite for the registry store: each slot opens keys under a test root in the current-user
 * or local-machine hive, then checks typed values, name matching, ordering, deletion, walking,
 * access rights, transactions, thread and process isolation, and how hive files are located,
 * created and refused. init runs before every slot and deletes the test root in both hives, so
 * every slot starts without earlier test data. main also serves as a child-process entry: with
 * --child it runs one of two writer loops instead of the tests, and the process tests start this
 * same binary that way. Several slots point the local-machine hive at a temporary file through an
 * environment variable and unset it again with a scope guard.
 */
#include "Registry.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSemaphore>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <unistd.h>
#include <cstdio>
#include <functional>

#include <sqlite3.h>

using namespace Registry;

namespace {

// Root path of all test data, relative to a hive; init removes it from both hives before each
// slot.
const QString kTestRoot = QStringLiteral("Software\\Halcyte Tests");

// Runs fn and answers the kind of RegistryError it threw, or nothing.
std::optional<RegistryError::Kind> errorOf(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const RegistryError &e) {
        // Only RegistryError is caught; any other exception passes through to the test framework.
        return e.kind();
    }
    return std::nullopt;
}

RegistryKey testKey(Hive hive = Hive::CurrentUser)
{
    // The trailing true asks for the key to be created when absent, which the slots rely on right
    // after init has deleted it.
    return RegistryKey::open(hive, kTestRoot, Access::FullAccess, true);
}

} // namespace

// Each private slot is a test case that QTest::qExec runs, calling init before each one; a slot
// with a _data twin runs once per row that twin adds.
class TestHiveStore : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void typedValues_data();
    void typedValues();
    void caseInsensitiveNames_data();
    void caseInsensitiveNames();
    void listingInCreationOrder();
    void defaultValue();
    void deleteKeyWithSubtree();
    void walkVisitsTheTree();
    void readOnlyRefusesWrites();
    void missingKeysAndValues();
    void transactionCommitAndRollback();
    void nestedTransactions();
    void otherThreadSeesOnlyCommitted();
    void hivesAreSeparate();
    void concurrentProcessesLoseNothing();
    void killedWriterLeavesCommittedState();
    void foreignFileIsAnError();
    void foreignDatabaseIsRefused();
    void newHiveOpenedByManyAtOnce();
    void readOnlyHiveCanBeRead();
};

void TestHiveStore::init()
{
    // Both hives are cleared because several slots also write under LocalMachine.
    for (Hive hive : {Hive::CurrentUser, Hive::LocalMachine}) {
        // The exists check comes first because deleteSubKey throws NotFound for a missing key; the
        // delete goes through the hive root, opened with an empty path, with the test root as the
        // relative name.
        if (RegistryKey::exists(hive, kTestRoot))
            RegistryKey::open(hive, QString(), Access::FullAccess).deleteSubKey(kTestRoot);
    }
}

void TestHiveStore::typedValues_data()
{
    // The type travels as an int column and is cast back with ValueType(type) in typedValues.
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");

    // Rows cover non-ASCII text with quotes and CR/LF, both ends of the DWord range, a
    // multi-string with an empty entry in the middle, binary with NUL bytes, and an empty value of
    // each kind except DWord.
    QTest::newRow("string") << int(ValueType::String) << QVariant(QStringLiteral("Grüße, 世界 \"quoted\"\r\n"));
    QTest::newRow("empty string") << int(ValueType::String) << QVariant(QString());
    QTest::newRow("dword max") << int(ValueType::DWord) << QVariant(quint32(0xffffffffu));
    QTest::newRow("dword zero") << int(ValueType::DWord) << QVariant(quint32(0));
    QTest::newRow("multi-string") << int(ValueType::MultiString)
                                  << QVariant(QStringList{QStringLiteral("one"), QString(), QStringLiteral("drei ü")});
    QTest::newRow("empty multi-string") << int(ValueType::MultiString) << QVariant(QStringList());
    QTest::newRow("binary with NULs") << int(ValueType::Binary) << QVariant(QByteArray("\0\x01\xff\0", 4));
    QTest::newRow("empty binary") << int(ValueType::Binary) << QVariant(QByteArray());
}

// Each type reads back exactly, and reading it as any other type is a
// mismatch the caller sees, never a conversion.
void TestHiveStore::typedValues()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    const auto stored = ValueType(type);

    RegistryKey key = testKey();
    // A string is written first, so on the non-string rows the typed write must replace a value of
    // another type, and valueType below proves the stored type changed.
    key.writeString(QStringLiteral("v"), QStringLiteral("replaced by the typed write"));
    switch (stored) {
    case ValueType::String: key.writeString(QStringLiteral("v"), value.toString()); break;
    case ValueType::DWord: key.writeDWord(QStringLiteral("v"), value.value<quint32>()); break;
    case ValueType::MultiString: key.writeMultiString(QStringLiteral("v"), value.toStringList()); break;
    case ValueType::Binary: key.writeBinary(QStringLiteral("v"), value.toByteArray()); break;
    }

    // Reading goes through a separate read-only key opened afresh, not the key object that wrote.
    const RegistryKey reader = RegistryKey::open(Hive::CurrentUser, kTestRoot, Access::ReadOnly);
    QCOMPARE(reader.valueType(QStringLiteral("v")), stored);
    // One reader per type; the loop calls all four, so for every row three of them must throw.
    const QList<std::pair<ValueType, std::function<QVariant()>>> reads{
        {ValueType::String, [&] { return QVariant(reader.readString(QStringLiteral("v"))); }},
        {ValueType::DWord, [&] { return QVariant(reader.readDWord(QStringLiteral("v"))); }},
        {ValueType::MultiString, [&] { return QVariant(reader.readMultiString(QStringLiteral("v"))); }},
        {ValueType::Binary, [&] { return QVariant(reader.readBinary(QStringLiteral("v"))); }},
    };
    for (const auto &[readType, read] : reads) {
        if (readType == stored) {
            QCOMPARE(read(), value);
        } else {
            try {
                read();
                // QFAIL returns from the test function, so it is reached only when a mismatched
                // read did not throw.
                QFAIL(qPrintable(QStringLiteral("read as %1 succeeded").arg(valueTypeName(readType))));
            } catch (const RegistryError &e) {
                QCOMPARE(e.kind(), RegistryError::Kind::TypeMismatch);
                // The message must name the type actually stored, as given by valueTypeName, so a
                // caller learns what the value really is.
                QVERIFY(e.message().contains(valueTypeName(stored)));
            }
        }
    }
}

void TestHiveStore::caseInsensitiveNames_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("asked");

    // Each row pairs a name with another casing of it; the Greek row checks that a capital sigma
    // at the end of a word matches a medial lowercase sigma.
    QTest::newRow("ascii") << QStringLiteral("Qelmark Systems") << QStringLiteral("QELMARK systems");
    QTest::newRow("latin") << QStringLiteral("Ärger Öl") << QStringLiteral("äRGER öL");
    QTest::newRow("cyrillic") << QStringLiteral("Ключ") << QStringLiteral("кЛЮЧ");
    QTest::newRow("greek final sigma") << QStringLiteral("ΟΔΟΣ") << QStringLiteral("οδος");
}

// Keys and values are found in any letter case; the first spelling stays.
void TestHiveStore::caseInsensitiveNames()
{
    QFETCH(QString, stored);
    QFETCH(QString, asked);

    RegistryKey root = testKey();
    RegistryKey created = root.openSubKey(stored, Access::FullAccess, true);
    created.writeString(stored, QStringLiteral("first"));

    // The path is asked with the root upper-cased and the last part in the other casing, so lookup
    // must ignore case at every level, not only the last.
    QVERIFY(RegistryKey::exists(Hive::CurrentUser, kTestRoot.toUpper() + u'\\' + asked));
    RegistryKey again = root.openSubKey(asked, Access::FullAccess, true);   // no second key
    again.writeString(asked, QStringLiteral("second"));                     // no second value
    // Listing still shows the first spelling: the second open and write matched the existing key
    // and value rather than adding new ones.
    QCOMPARE(root.subKeyNames(), QStringList{stored});
    QCOMPARE(again.valueNames(), QStringList{stored});
    QCOMPARE(created.readString(asked), QStringLiteral("second"));

    // Deleting through a third casing, all lower, removes the value as seen through the first key
    // object.
    again.deleteValue(stored.toLower());
    QVERIFY(!created.hasValue(stored));
    // Deleting the subkey by the asked casing leaves the root with no children.
    root.deleteSubKey(asked);
    QVERIFY(root.subKeyNames().isEmpty());
}

void TestHiveStore::listingInCreationOrder()
{
    RegistryKey key = testKey();
    // Names are created out of alphabetical order, so the expected lists can only come from
    // creation order, not sorting.
    for (const char *name : {"Zulu", "alpha", "Mike"}) {
        key.openSubKey(QLatin1StringView(name), Access::FullAccess, true);
        key.writeDWord(QLatin1StringView(name), 1);
    }
    key.writeDWord(QStringLiteral("ALPHA"), 2);   // a rewrite keeps its place
    key.deleteValue(QStringLiteral("zulu"));
    key.writeDWord(QStringLiteral("Zulu"), 3);     // a new value goes last

    // Subkeys stay Zulu, alpha, Mike; values read alpha, Mike, Zulu because Zulu was deleted and
    // written again while alpha's rewrite kept its slot.
    QCOMPARE(key.subKeyNames(), (QStringList{"Zulu", "alpha", "Mike"}));
    QCOMPARE(key.valueNames(), (QStringList{"alpha", "Mike", "Zulu"}));
    // Writing a value named alpha created no subkey under the key alpha: keys and values of the
    // same name are separate.
    QCOMPARE(key.openSubKey(QStringLiteral("alpha"), Access::ReadOnly).subKeyNames(), QStringList());
}

void TestHiveStore::defaultValue()
{
    RegistryKey key = testKey();
    // The empty name is the default value; it is absent until written.
    QVERIFY(!key.hasValue(QString()));
    key.writeString(QString(), QStringLiteral("default"));
    key.writeString(QStringLiteral("named"), QStringLiteral("named"));
    // The default value lists as an empty string, here first because it was written first.
    QCOMPARE(key.valueNames(), (QStringList{QString(), QStringLiteral("named")}));
    QCOMPARE(key.readString(QString()), QStringLiteral("default"));
    key.deleteValue(QString());
    QCOMPARE(key.valueNames(), QStringList{QStringLiteral("named")});
}

void TestHiveStore::deleteKeyWithSubtree()
{
    RegistryKey root = testKey();
    RegistryKey doomed = root.openSubKey(QStringLiteral("Doomed"), Access::FullAccess, true);
    doomed.writeDWord(QStringLiteral("a"), 1);
    // A multi-level relative path creates x, y and z in one call.
    RegistryKey deep = doomed.openSubKey(QStringLiteral("x\\y\\z"), Access::FullAccess, true);
    deep.writeString(QStringLiteral("deep"), QStringLiteral("value"));
    root.openSubKey(QStringLiteral("Kept\\Child"), Access::FullAccess, true).writeDWord(QStringLiteral("k"), 7);

    // The delete is case-insensitive and recursive: Doomed and its chain three levels deep go,
    // while the sibling Kept and its child remain.
    root.deleteSubKey(QStringLiteral("DOOMED"));

    QCOMPARE(root.subKeyNames(), QStringList{QStringLiteral("Kept")});
    QVERIFY(!RegistryKey::exists(Hive::CurrentUser, kTestRoot + QStringLiteral("\\Doomed\\x\\y\\z")));
    QCOMPARE(root.openSubKey(QStringLiteral("Kept\\Child"), Access::ReadOnly).readDWord(QStringLiteral("k")), 7u);
    // A key object outlives its key; it then reports it missing.
    QCOMPARE(errorOf([&] { deep.readString(QStringLiteral("deep")); }), RegistryError::Kind::NotFound);
    QCOMPARE(errorOf([&] { deep.writeDWord(QStringLiteral("late"), 1); }), RegistryError::Kind::NotFound);
    // Recreated, the key is empty: nothing of the old one comes back.
    RegistryKey reborn = root.openSubKey(QStringLiteral("Doomed\\x\\y\\z"), Access::FullAccess, true);
    QVERIFY(reborn.valueNames().isEmpty());
    // Recreating the chain also recreated Doomed itself, without its old value a.
    QVERIFY(root.openSubKey(QStringLiteral("Doomed"), Access::ReadOnly).valueNames().isEmpty());

    QCOMPARE(errorOf([&] { root.deleteSubKey(QStringLiteral("Nowhere")); }), RegistryError::Kind::NotFound);
    // An empty subkey name must throw; only that it throws is checked, not which kind.
    QVERIFY(errorOf([&] { root.deleteSubKey(QString()); }).has_value());
    // On the hive root, opened with an empty path, an empty name gives NotFound.
    QCOMPARE(errorOf([] { RegistryKey::open(Hive::CurrentUser, QString(), Access::FullAccess).deleteSubKey({}); }),
             RegistryError::Kind::NotFound);
}

// Parents before children, siblings in order of creation, each key once
// with its values; a chain far deeper than any call stack would allow for a
// recursive walk.
void TestHiveStore::walkVisitsTheTree()
{
    RegistryKey root = testKey();
    root.writeDWord(QStringLiteral("r"), 1);
    // Creation order is B (made through B\B1), then A, then B0 under B, so creation order differs
    // from name order at both levels.
    root.openSubKey(QStringLiteral("B\\B1"), Access::FullAccess, true).writeString(QStringLiteral("s"), QStringLiteral("x"));
    root.openSubKey(QStringLiteral("A"), Access::FullAccess, true)
        .writeMultiString(QStringLiteral("m"), {QStringLiteral("1"), QStringLiteral("2")});
    root.openSubKey(QStringLiteral("B\\B0"), Access::FullAccess, true).writeBinary(QStringLiteral("b"), "\x01");

    QStringList visited;
    // The walk starts from an upper-cased path, and the reported paths keep that spelling for the
    // start, as the expected top line shows.
    RegistryKey::open(Hive::CurrentUser, kTestRoot.toUpper(), Access::ReadOnly)
        .walk([&](const QString &fullPath, const QList<RegistryValue> &values) {
            QString line = fullPath;
            for (const RegistryValue &value : values) {
                // Each value is flattened as name=string+dword+strings+hex, with unused fields
                // adding their defaults: the string value gives s=x0 from its dword 0, the binary
                // byte 01 after dword 0 gives b=001, and the multi-string gives m=01,2.
                line += u' ' + value.name + u'=' + value.string + QString::number(value.dword)
                        + value.strings.join(u',') + QString::fromLatin1(value.binary.toHex());
            }
            visited << line;
        });
    const QString top = QStringLiteral("HKEY_CURRENT_USER\\") + kTestRoot.toUpper();
    // Expected order: root with r, then B with no values, its children B1 and B0 in creation
    // order, then A, which comes after B because it was created later.
    QCOMPARE(visited, QStringList({top + QStringLiteral(" r=1"), top + QStringLiteral("\\B"),
                                   top + QStringLiteral("\\B\\B1 s=x0"), top + QStringLiteral("\\B\\B0 b=001"),
                                   top + QStringLiteral("\\A m=01,2")}));

    // 20000 nested keys; counting Deep itself, the walk must report 20001 keys.
    constexpr int kDepth = 20000;
    QStringList chain;
    for (int i = 0; i < kDepth; ++i)
        chain << QStringLiteral("k");
    // A single open with create builds the whole 20000-level chain under Deep.
    root.openSubKey(QStringLiteral("Deep\\") + chain.join(u'\\'), Access::FullAccess, true)
        .writeDWord(QStringLiteral("bottom"), kDepth);
    int keys = 0;
    quint32 bottom = 0;
    root.openSubKey(QStringLiteral("Deep"), Access::ReadOnly).walk([&](const QString &, const QList<RegistryValue> &values) {
        ++keys;
        // Only the bottom key has a value, so bottom ends up holding the value written there.
        if (!values.isEmpty())
            bottom = values.first().dword;
    });
    QCOMPARE(keys, kDepth + 1);
    QCOMPARE(bottom, quint32(kDepth));
}

void TestHiveStore::readOnlyRefusesWrites()
{
    RegistryKey writable = testKey();
    writable.writeString(QStringLiteral("kept"), QStringLiteral("original"));
    writable.openSubKey(QStringLiteral("Child"), Access::FullAccess, true);

    RegistryKey key = RegistryKey::open(Hive::CurrentUser, kTestRoot, Access::ReadOnly);
    // Every mutating entry point, including create-on-open of a subkey and of a top-level path, is
    // tried through a read-only key or open and must fail with AccessDenied.
    const QList<std::function<void()>> writes{
        [&] { key.writeString(QStringLiteral("kept"), QStringLiteral("changed")); },
        [&] { key.writeDWord(QStringLiteral("new"), 1); },
        [&] { key.writeMultiString(QStringLiteral("new"), {}); },
        [&] { key.writeBinary(QStringLiteral("new"), {}); },
        [&] { key.deleteValue(QStringLiteral("kept")); },
        [&] { key.deleteSubKey(QStringLiteral("Child")); },
        [&] { key.openSubKey(QStringLiteral("Other"), Access::ReadOnly, true); },
        [&] { RegistryKey::open(Hive::CurrentUser, kTestRoot + QStringLiteral("\\New"), Access::ReadOnly, true); },
    };
    for (const auto &write : writes)
        QCOMPARE(errorOf(write), RegistryError::Kind::AccessDenied);

    // After all the refused writes the key's contents are as they were.
    QCOMPARE(key.valueNames(), QStringList{QStringLiteral("kept")});
    QCOMPARE(key.readString(QStringLiteral("kept")), QStringLiteral("original"));
    QCOMPARE(key.subKeyNames(), QStringList{QStringLiteral("Child")});
    // A read-only key still opens a writable subkey.
    key.openSubKey(QStringLiteral("Child"), Access::FullAccess).writeDWord(QStringLiteral("ok"), 1);
}

void TestHiveStore::missingKeysAndValues()
{
    // Three levels under the test root, none of which exist after init.
    const QString path = kTestRoot + QStringLiteral("\\A\\B\\C");
    QVERIFY(!RegistryKey::exists(Hive::CurrentUser, path));
    QCOMPARE(errorOf([&] { RegistryKey::open(Hive::CurrentUser, path, Access::FullAccess); }),
             RegistryError::Kind::NotFound);

    // The path has a leading backslash and two trailing ones; path() shows these are stripped, and
    // the missing parents A and B are created along the way.
    RegistryKey created = RegistryKey::open(Hive::CurrentUser, u'\\' + path + QStringLiteral("\\\\"),
                                            Access::FullAccess, true);
    QCOMPARE(created.path(), path);
    QCOMPARE(created.fullPath(), QStringLiteral("HKEY_CURRENT_USER\\") + path);
    QVERIFY(RegistryKey::exists(Hive::CurrentUser, kTestRoot + QStringLiteral("\\A\\B")));
    RegistryKey::open(Hive::CurrentUser, path, Access::FullAccess, true);   // opening again creates nothing
    // A still has exactly one child C after the second open.
    QCOMPARE(RegistryKey::open(Hive::CurrentUser, kTestRoot + QStringLiteral("\\A\\B"), Access::ReadOnly)
                 .subKeyNames(),
             QStringList{QStringLiteral("C")});

    QVERIFY(!created.hasValue(QStringLiteral("nothing")));
    // A missing value is NotFound for reading, type query and deletion alike, while hasValue only
    // answers false.
    QCOMPARE(errorOf([&] { created.readString(QStringLiteral("nothing")); }), RegistryError::Kind::NotFound);
    QCOMPARE(errorOf([&] { created.valueType(QStringLiteral("nothing")); }), RegistryError::Kind::NotFound);
    QCOMPARE(errorOf([&] { created.deleteValue(QStringLiteral("nothing")); }), RegistryError::Kind::NotFound);
}

void TestHiveStore::transactionCommitAndRollback()
{
    RegistryKey key = testKey();
    key.writeDWord(QStringLiteral("before"), 1);
    {
        // The transaction names only the hive; writes made through key on this thread join it
        // without being passed to it.
        RegistryTransaction transaction(Hive::CurrentUser);
        key.writeDWord(QStringLiteral("before"), 2);
        key.openSubKey(QStringLiteral("Made"), Access::FullAccess, true).writeDWord(QStringLiteral("x"), 1);
        key.deleteValue(QStringLiteral("before"));
        QVERIFY(!key.hasValue(QStringLiteral("before")));   // this thread sees its own writes
        // Destroyed uncommitted: rolled back.
    }
    // before is 1 again and Made is gone: the rewrite, the delete and the subkey creation rolled
    // back together.
    QCOMPARE(key.readDWord(QStringLiteral("before")), 1u);
    QVERIFY(key.subKeyNames().isEmpty());

    {
        RegistryTransaction transaction(Hive::CurrentUser);
        key.writeDWord(QStringLiteral("before"), 3);
        key.openSubKey(QStringLiteral("Made"), Access::FullAccess, true).writeDWord(QStringLiteral("x"), 1);
        // A failing write inside does not spoil the rest.
        QVERIFY(errorOf([&] { key.deleteSubKey(QStringLiteral("Missing")); }).has_value());
        // The commit keeps both writes although deleteSubKey failed between them.
        transaction.commit();
    }
    QCOMPARE(key.readDWord(QStringLiteral("before")), 3u);
    QCOMPARE(key.openSubKey(QStringLiteral("Made"), Access::ReadOnly).readDWord(QStringLiteral("x")), 1u);

    // The other hive is not part of the transaction.
    {
        RegistryTransaction transaction(Hive::CurrentUser);
        // A LocalMachine write inside a CurrentUser transaction is outside it, so it survives the
        // rollback.
        testKey(Hive::LocalMachine).writeDWord(QStringLiteral("machine"), 1);
    }
    QCOMPARE(testKey(Hive::LocalMachine).readDWord(QStringLiteral("machine")), 1u);
}

void TestHiveStore::nestedTransactions()
{
    RegistryKey key = testKey();
    {
        // An inner transaction that ends uncommitted drops only its own writes; the outer one
        // still commits outer and the committed inner write.
        RegistryTransaction outer(Hive::CurrentUser);
        key.writeDWord(QStringLiteral("outer"), 1);
        {
            RegistryTransaction inner(Hive::CurrentUser);
            key.writeDWord(QStringLiteral("dropped"), 1);
        }
        {
            RegistryTransaction inner(Hive::CurrentUser);
            key.writeDWord(QStringLiteral("inner"), 1);
            inner.commit();
        }
        outer.commit();
    }
    // dropped is absent, and the order follows creation: outer, then inner.
    QCOMPARE(key.valueNames(), (QStringList{"outer", "inner"}));

    {
        RegistryTransaction outer(Hive::CurrentUser);
        RegistryTransaction inner(Hive::CurrentUser);
        key.writeDWord(QStringLiteral("lost"), 1);
        inner.commit();
        // The outer one rolls back what the inner one committed into it.
    }
    QVERIFY(!key.hasValue(QStringLiteral("lost")));
}

// Each thread has its own connection: another thread sees no uncommitted
// write, and its own writes wait for the transaction to end.
void TestHiveStore::otherThreadSeesOnlyCommitted()
{
    RegistryKey key = testKey();
    key.writeDWord(QStringLiteral("shared"), 1);

    // The transaction stays open on the main thread while both threads run, so its write of 2 is
    // uncommitted.
    RegistryTransaction transaction(Hive::CurrentUser);
    key.writeDWord(QStringLiteral("shared"), 2);

    quint32 seen = 0;
    // The reader finishes while the transaction is still open, so reads do not wait for it, and it
    // must see the committed 1.
    QThread *reader = QThread::create([&] {
        seen = RegistryKey::open(Hive::CurrentUser, kTestRoot, Access::ReadOnly).readDWord(QStringLiteral("shared"));
    });
    reader->start();
    QVERIFY(reader->wait(10000));
    delete reader;
    QCOMPARE(seen, 1u);

    std::atomic_bool written = false;
    QThread *writer = QThread::create([&] {
        testKey().writeDWord(QStringLiteral("fromThread"), 5);
        written = true;
    });
    writer->start();
    // After 200 ms the writer has still not finished its write while the transaction holds the
    // hive.
    QTest::qWait(200);
    QVERIFY(!written);   // waiting for the hive's write lock
    // Committing releases the hive, so the writer completes; both the transaction's 2 and the
    // thread's 5 persist.
    transaction.commit();
    QVERIFY(writer->wait(10000));
    delete writer;
    QVERIFY(written);
    QCOMPARE(key.readDWord(QStringLiteral("shared")), 2u);
    QCOMPARE(key.readDWord(QStringLiteral("fromThread")), 5u);
}

void TestHiveStore::hivesAreSeparate()
{
    testKey(Hive::CurrentUser).writeString(QStringLiteral("where"), QStringLiteral("user"));
    testKey(Hive::LocalMachine).writeString(QStringLiteral("where"), QStringLiteral("machine"));
    QCOMPARE(testKey(Hive::CurrentUser).readString(QStringLiteral("where")), QStringLiteral("user"));
    QCOMPARE(testKey(Hive::LocalMachine).readString(QStringLiteral("where")), QStringLiteral("machine"));

    // Hive files live under XDG_CONFIG_HOME, which the test expects to be set.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    QCOMPARE(hiveFilePath(Hive::CurrentUser), config + QStringLiteral("/qelmark/user.hive"));
    QVERIFY(QFile::exists(config + QStringLiteral("/qelmark/machine.hive")));
    // The user hive file must grant no read permission to group or others.
    QCOMPARE(QFile::permissions(hiveFilePath(Hive::CurrentUser)) & (QFile::ReadOther | QFile::ReadGroup),
             QFile::Permissions());

    // An office's shared machine hive, in a folder made on first use.
    QTemporaryDir dir;
    const QString shared = dir.filePath(QStringLiteral("office/machine.hive"));
    // The environment variable overrides the machine hive path, and it is looked up on each call,
    // since unsetting it later switches back to the default file.
    qputenv("HALCYTE_MACHINE_HIVE", QFile::encodeName(shared));
    const auto restore = qScopeGuard([] { qunsetenv("HALCYTE_MACHINE_HIVE"); });
    QCOMPARE(hiveFilePath(Hive::LocalMachine), shared);
    // The new file starts empty: the test root written to the default machine hive above is not
    // visible in it.
    QVERIFY(!RegistryKey::exists(Hive::LocalMachine, kTestRoot));
    testKey(Hive::LocalMachine).writeString(QStringLiteral("where"), QStringLiteral("office"));
    // The office folder did not exist in the temporary dir; the write created both it and the
    // file.
    QVERIFY(QFile::exists(shared));
    qunsetenv("HALCYTE_MACHINE_HIVE");
    // With the variable unset, the default machine hive and its value come back.
    QCOMPARE(testKey(Hive::LocalMachine).readString(QStringLiteral("where")), QStringLiteral("machine"));

    Hive hive;
    // Hive names parse case-insensitively in short and long form; a hive name the store does not
    // support is rejected.
    QVERIFY(parseHiveName(QStringLiteral("hkcu"), &hive) && hive == Hive::CurrentUser);
    QVERIFY(parseHiveName(QStringLiteral("HKEY_local_MACHINE"), &hive) && hive == Hive::LocalMachine);
    QVERIFY(!parseHiveName(QStringLiteral("HKEY_CLASSES_ROOT"), &hive));
}

namespace {

// Transactions per incrementer child; the parent expects four children times this count.
constexpr int kIncrements = 60;

// Child process: increments a shared counter in read-modify-write
// transactions and writes a value of its own each time.
int runIncrementer(const QString &id)
{
    for (int i = 0; i < kIncrements; ++i) {
        // The read of count and the write of count + 1 share one transaction, so no other child
        // can commit in between and lose an increment.
        RegistryTransaction transaction(Hive::CurrentUser);
        RegistryKey key = RegistryKey::open(Hive::CurrentUser, kTestRoot, Access::FullAccess, true);
        // The very first transaction across all children finds no count and starts from 0.
        const quint32 count = key.hasValue(QStringLiteral("count")) ? key.readDWord(QStringLiteral("count")) : 0;
        key.writeDWord(QStringLiteral("count"), count + 1);
        // Each child writes values 0 to 59 under its own subkey, so each subkey should end with
        // exactly 60 values.
        key.openSubKey(id, Access::FullAccess, true).writeDWord(QString::number(i), quint32(i));
        transaction.commit();
    }
    return 0;
}

// Child process: writes pairs of values in transactions forever, reporting
// each committed pair on stdout, until it is killed.
int runEndlessWriter()
{
    RegistryKey key = RegistryKey::open(Hive::CurrentUser, kTestRoot, Access::FullAccess, true);
    // A 4096-byte payload makes each commit a larger write, so a kill is more likely to land in
    // the middle of one.
    const QByteArray payload(4096, 'x');
    for (int i = 0;; ++i) {
        RegistryTransaction transaction(Hive::CurrentUser);
        key.writeBinary(QStringLiteral("a%1").arg(i), payload);
        key.writeDWord(QStringLiteral("b%1").arg(i), quint32(i));
        transaction.commit();
        // The index is printed only after commit returns, so every reported pair is committed.
        std::printf("%d\n", i);
        // Flushing at once matters because stdout to a pipe is buffered; otherwise the parent
        // could wait on lines still held in the buffer.
        std::fflush(stdout);
    }
}

QProcess *startChild(const QStringList &arguments)
{
    // The caller owns the returned process and must delete it.
    auto *process = new QProcess;
    // Child stderr goes straight to this process's stderr, so errors printed by main show in the
    // test log, while stdout stays readable for the endless writer's reports.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The child is this same test binary, which main routes by the --child argument.
    process->start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--child")} + arguments);
    return process;
}

} // namespace

void TestHiveStore::concurrentProcessesLoseNothing()
{
    testKey();   // the hive exists before the children race for it
    QList<QProcess *> children;
    // Four children each run 60 increments, each under its own subkey Writer0 to Writer3.
    for (int i = 0; i < 4; ++i)
        children.append(startChild({QStringLiteral("increment"), QStringLiteral("Writer%1").arg(i)}));
    for (QProcess *child : children) {
        QVERIFY(child->waitForFinished(120000));
        QCOMPARE(child->exitStatus(), QProcess::NormalExit);
        QCOMPARE(child->exitCode(), 0);
        delete child;
    }

    const RegistryKey key = RegistryKey::open(Hive::CurrentUser, kTestRoot, Access::ReadOnly);
    // 240 = 4 × 60; a lost update would leave count lower.
    QCOMPARE(key.readDWord(QStringLiteral("count")), quint32(4 * kIncrements));
    for (int i = 0; i < 4; ++i)
        QCOMPARE(key.openSubKey(QStringLiteral("writer%1").arg(i), Access::ReadOnly).valueNames().size(), kIncrements);
}

void TestHiveStore::killedWriterLeavesCommittedState()
{
    QProcess *child = startChild({QStringLiteral("endless")});
    const auto cleanup = qScopeGuard([child] { delete child; });
    QVERIFY(child->waitForStarted());
    QByteArray output;
    // Reading continues until at least 20 commits have been reported.
    while (output.count('\n') < 20) {
        QVERIFY2(child->waitForReadyRead(30000), "writer reported nothing");
        output += child->readAllStandardOutput();
    }
    ::kill(pid_t(child->processId()), SIGKILL);
    QVERIFY(child->waitForFinished(10000));
    // Lines that arrived between the last read and the kill are collected too, so the last line is
    // the newest commit the child announced.
    output += child->readAllStandardOutput();

    const QList<QByteArray> lines = output.trimmed().split('\n');
    // With lastReported 41, pairs 0 to 41 must all be present and valueNames must count 84, or 86
    // if pair 42 committed before its number was printed.
    const int lastReported = lines.last().toInt();
    const RegistryKey key = RegistryKey::open(Hive::CurrentUser, kTestRoot, Access::ReadOnly);
    const QStringList names = key.valueNames();
    for (int i = 0; i <= lastReported; ++i) {
        QCOMPARE(key.readBinary(QStringLiteral("a%1").arg(i)).size(), 4096);
        QCOMPARE(key.readDWord(QStringLiteral("b%1").arg(i)), quint32(i));
    }
    // At most the one pair whose commit was not yet reported, and never half a pair.
    QVERIFY(names.size() == 2 * (lastReported + 1) || names.size() == 2 * (lastReported + 2));
    testKey().writeDWord(QStringLiteral("after"), 1);   // and the hive takes writes again
}

void TestHiveStore::foreignFileIsAnError()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("machine.hive"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 8192 bytes of one repeated letter: not a database file at all.
    file.write(QByteArray(8192, 'z'));
    file.close();
    qputenv("HALCYTE_MACHINE_HIVE", QFile::encodeName(path));
    const auto restore = qScopeGuard([] { qunsetenv("HALCYTE_MACHINE_HIVE"); });
    try {
        // Even exists has to open the hive, so the bad file surfaces as an Io error whose message
        // names the hive.
        RegistryKey::exists(Hive::LocalMachine, kTestRoot);
        QFAIL("a file of garbage opened as a hive");
    } catch (const RegistryError &e) {
        QCOMPARE(e.kind(), RegistryError::Kind::Io);
        QVERIFY(e.message().contains(QStringLiteral("HKEY_LOCAL_MACHINE")));
    }
}

// Another program's SQLite file where a hive should be is refused, and left
// as it was.
void TestHiveStore::foreignDatabaseIsRefused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("machine.hive"));
    sqlite3 *db = nullptr;
    // A real SQLite file with an unrelated table is made first, and its bytes are saved to check
    // later that the store wrote nothing into it.
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, "CREATE TABLE calls (id INTEGER PRIMARY KEY, number TEXT)", nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(db);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    qputenv("HALCYTE_MACHINE_HIVE", QFile::encodeName(path));
    const auto restore = qScopeGuard([] { qunsetenv("HALCYTE_MACHINE_HIVE"); });
    try {
        // testKey creates the key, which is the path that would set the file up as a new hive; it
        // must throw instead.
        testKey(Hive::LocalMachine);
        QFAIL("another program's database opened as a hive");
    } catch (const RegistryError &e) {
        QCOMPARE(e.kind(), RegistryError::Kind::Io);
        QVERIFY2(e.message().contains(QStringLiteral("not a registry hive")), e.what());
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Comparing the bytes shows the refused file was left unaltered.
    QCOMPARE(file.readAll(), before);
}

// Several writers racing to open a hive file that does not exist yet all
// get in: setting the new file up waits for the others like any write.
void TestHiveStore::newHiveOpenedByManyAtOnce()
{
    constexpr int kRounds = 40;
    constexpr int kWriters = 4;
    QTemporaryDir dir;
    const auto restore = qScopeGuard([] { qunsetenv("HALCYTE_MACHINE_HIVE"); });
    for (int round = 0; round < kRounds; ++round) {
        // Each round uses a new file name, so every round races on a hive that does not exist yet.
        qputenv("HALCYTE_MACHINE_HIVE", QFile::encodeName(dir.filePath(QStringLiteral("%1.hive").arg(round))));
        QSemaphore ready;
        QSemaphore go;
        QStringList failures;
        QMutex failuresMutex;
        QList<QThread *> writers;
        for (int i = 0; i < kWriters; ++i) {
            writers.append(QThread::create([&, i] {
                // ready counts threads that have started; go holds them until the main thread
                // releases all at once, bringing their first opens as close together as possible.
                ready.release();
                go.acquire();
                try {
                    testKey(Hive::LocalMachine).writeDWord(QString::number(i), quint32(i));
                } catch (const RegistryError &e) {
                    const QMutexLocker lock(&failuresMutex);
                    // Failures are collected under a mutex and checked after the join, so the
                    // assertion runs on the main thread.
                    failures.append(e.message());
                }
            }));
            writers.last()->start();
        }
        ready.acquire(kWriters);
        go.release(kWriters);
        for (QThread *writer : writers) {
            QVERIFY(writer->wait(60000));
            delete writer;
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
        // All four values, 0 to 3, must be present in the new hive.
        QCOMPARE(testKey(Hive::LocalMachine).valueNames().size(), kWriters);
    }
}

// An office's machine hive that users may read but not write, in a folder
// they cannot write either.
void TestHiveStore::readOnlyHiveCanBeRead()
{
    // Root bypasses file permission checks, so the write meant to fail would succeed.
    if (::geteuid() == 0)
        QSKIP("file permissions do not bind root");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("machine.hive"));
    qputenv("HALCYTE_MACHINE_HIVE", QFile::encodeName(path));
    const auto restore = qScopeGuard([&] {
        // Owner write is given back to the directory so QTemporaryDir can remove it.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qunsetenv("HALCYTE_MACHINE_HIVE");
    });
    testKey(Hive::LocalMachine).writeDWord(QStringLiteral("shared"), 9);
    // The file becomes read-only for owner and others, and the directory loses write as well, so
    // nothing can be created in it either.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadOther));
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));

    // A thread of its own, so the store opens the file afresh.
    quint32 seen = 0;
    std::optional<RegistryError::Kind> writeError;
    QThread *reader = QThread::create([&] {
        // FullAccess is requested on a file that cannot be written; the open and the read still
        // succeed, and only the write fails, with AccessDenied.
        RegistryKey key = RegistryKey::open(Hive::LocalMachine, kTestRoot, Access::FullAccess);
        seen = key.readDWord(QStringLiteral("shared"));
        writeError = errorOf([&] { key.writeDWord(QStringLiteral("shared"), 10); });
    });
    reader->start();
    QVERIFY(reader->wait(10000));
    delete reader;
    QCOMPARE(seen, 9u);
    QCOMPARE(writeError, RegistryError::Kind::AccessDenied);
}

int main(int argc, char **argv)
{
    // --child plus a mode selects a child role; increment also needs the subkey name in argv[3].
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0) {
        try {
            if (qstrcmp(argv[2], "increment") == 0 && argc == 4)
                return runIncrementer(QString::fromLocal8Bit(argv[3]));
            if (qstrcmp(argv[2], "endless") == 0)
                return runEndlessWriter();
        } catch (const RegistryError &e) {
            // The error goes to stderr, which the parent forwards, and the child exits 1; an
            // unknown mode also ends with exit code 1.
            std::fprintf(stderr, "%s\n", e.what());
        }
        return 1;
    }
    // QCoreApplication is created only on the normal test path, so child processes run without
    // one.
    QCoreApplication app(argc, argv);
    TestHiveStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hivestore.moc"
