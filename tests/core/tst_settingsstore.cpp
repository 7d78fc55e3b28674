/*
 * Tests the settings store that reads and writes layouts, devices and options under one registry
 * application key, and its offer to tune two kernel TCP/IP parameters. Each test builds its own
 * TdmQelConfigCnt on "QEL Halcyte" and checks its results against raw values that appKey() reads
 * or writes directly. The local Window type serves as every layout interface at once. Sysctl
 * points the store at a temporary directory through an environment variable. RecordingPresenter
 * collects the message boxes the store shows and answers each one as set.
 */
#include "FakeTapi.h"
#include "LayoutInterfaces.h"
#include "RecordingPresenter.h"
#include "Registry.h"
#include "UserSettings.h"
#include "TLxTAPI.h"
#include "TdmQelConfigCnt.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Registry;

namespace {

// Registry path under the current user's hive that holds the store's values; the tests use it to
// read and write raw values behind the store's back.
const QString AppKey = QStringLiteral("Software\\Qelmark Systems\\QEL Halcyte");

RegistryKey appKey(const QString &sub = {})
{
    // An empty sub opens the application key itself; appKey("App") opens AppKey followed by a
    // backslash and App.
    return RegistryKey::open(Hive::CurrentUser, sub.isEmpty() ? AppKey : AppKey + QLatin1Char('\\') + sub,
                             Access::FullAccess, true);
}

// A window whose layout is plain fields.
struct Window : ILxClientLayout, ILxCallsLayout, ILxPhoneLayout
{
    // The floating-bounds getters and setters below map onto these same four fields, so one Window
    // object can be saved as main, calls and phone layout without extra setup.
    int top = 0, left = 0, width = 0, height = 0, state = 0, textSize = 0, dockHeight = 0;
    bool logging = false, docked = false;
    QString appearance = QStringLiteral("Line 1");
    // Keyed by the full settings path, such as "Call Queue\\Column Log Duration"; a path never set
    // reads 0.
    QHash<QString, int> columns;

    int GetTop() const override { return top; }
    void SetTop(int v) override { top = v; }
    int GetLeft() const override { return left; }
    void SetLeft(int v) override { left = v; }
    int GetWidth() const override { return width; }
    void SetWidth(int v) override { width = v; }
    int GetHeight() const override { return height; }
    void SetHeight(int v) override { height = v; }
    int GetWindowState() const override { return state; }
    void SetWindowState(int v) override { state = v; }
    bool GetCallLogging() const override { return logging; }
    void SetCallLogging(bool v) override { logging = v; }
    int GetColumnWidth(const QString &path) const override { return columns.value(path); }
    void SetColumnWidth(const QString &path, int w) override { columns[path] = w; }
    bool GetDocked() const override { return docked; }
    void SetDocked(bool v) override { docked = v; }
    int GetDockHeight() const override { return dockHeight; }
    void SetDockHeight(int v) override { dockHeight = v; }
    int GetUndockTop() const override { return top; }
    void SetUndockTop(int v) override { top = v; }
    int GetUndockLeft() const override { return left; }
    void SetUndockLeft(int v) override { left = v; }
    int GetUndockWidth() const override { return width; }
    void SetUndockWidth(int v) override { width = v; }
    int GetUndockHeight() const override { return height; }
    void SetUndockHeight(int v) override { height = v; }
    void SetTextSize(int v) override { textSize = v; }
    int GetTextSize() const override { return textSize; }
    QString GetAppearance() const override { return appearance; }
    void SetAppearance(const QString &v) override { appearance = v; }
};

// A stand-in for /proc/sys with the two parameter files.
struct Sysctl
{
    // The temporary directory is removed when the Sysctl is destroyed, so each test that makes one
    // gets fresh parameter files.
    QTemporaryDir root;
    Sysctl()
    {
        QDir(root.path()).mkpath(QStringLiteral("net/ipv4"));
        // Must be set before the store makes its offer; the destructor unsets it so later tests
        // don't see a deleted directory.
        qputenv("HALCYTE_SYSCTL_ROOT", root.path().toLocal8Bit());
    }
    ~Sysctl() { qunsetenv("HALCYTE_SYSCTL_ROOT"); }

    QString path(const QString &name) const { return root.filePath(QStringLiteral("net/ipv4/") + name); }
    void write(const QString &name, const QByteArray &text) const
    {
        QFile file(path(name));
        // QVERIFY returns only from write() on failure, but the failure is still recorded against
        // the running test.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    QByteArray read(const QString &name) const
    {
        QFile file(path(name));
        // A missing file reads as an empty array, which is how the "port range missing" row
        // expects it after a declined offer. trimmed() drops the trailing newline.
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    }
};

} // namespace

class SettingsStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function and every data row, so each one starts from an empty
    // application key.
    void init() { clearUserSettings(); }

    void freshKeyReadsDefaults()
    {
        const TdmQelConfigCnt store(QStringLiteral("QEL Halcyte"));
        QVERIFY(!store.IsConfigured());
        QCOMPARE(store.GetAppVersion(), QString());
        // A fresh key has logging and several auto-pop and dialing flags on, so a missing value
        // does not mean false.
        QVERIFY(store.GetCallLogging());
        QCOMPARE(store.GetHotkeyDialSelected(), QStringLiteral("SHIFT+CTRL+S"));
        QCOMPARE(store.GetAutoPopOfferDelay(), 9);
        QVERIFY(store.GetAutoPopOnAnswer());
        QVERIFY(!store.GetAutoPopIn());
        QCOMPARE(store.GetInternalAddressExceptions(), QStringLiteral("411,911"));
        QCOMPARE(store.GetInternalAddressMaximumDigits(), 5);
        QVERIFY(store.GetDialAsEntered());
        QVERIFY(store.GetExternalNoSpecPrefixLD());
        QCOMPARE(store.GetCurrentDeviceId(), 0);
        QVERIFY(store.GetCheckTcpIp());
    }

    void storageRules_data()
    {
        QTest::addColumn<QString>("stored");   // "s:text", "d:number" or "-" for missing
        QTest::addColumn<bool>("asBoolean");   // read with default false
        QTest::addColumn<int>("asInteger");    // read with default 77
        QTest::addColumn<QString>("asString"); // read with default "dflt"

        QTest::newRow("missing") << "-" << false << 77 << "dflt";
        QTest::newRow("TRUE") << "s:TRUE" << true << 77 << "TRUE";
        QTest::newRow("yes lower case") << "s:yes" << true << 77 << "yes";
        QTest::newRow("Y") << "s:Y" << true << 77 << "Y";
        QTest::newRow("n") << "s:n" << false << 77 << "n";
        QTest::newRow("No") << "s:No" << false << 77 << "No";
        QTest::newRow("text 1") << "s:1" << true << 1 << "1";
        QTest::newRow("text 0") << "s:0" << false << 0 << "0";
        QTest::newRow("text 12") << "s:12" << true << 12 << "12";
        QTest::newRow("text -3") << "s:-3" << true << -3 << "-3";
        QTest::newRow("not a number") << "s:maybe" << false << 77 << "maybe";
        QTest::newRow("dword 1") << "d:1" << false << 1 << "dflt";
        QTest::newRow("dword 0") << "d:0" << false << 0 << "dflt";
    }

    void storageRules()
    {
        QFETCH(QString, stored);
        QFETCH(bool, asBoolean);
        QFETCH(int, asInteger);
        QFETCH(QString, asString);

        const QString name = QStringLiteral("Probe");
        // The "-" row writes nothing, leaving the value missing.
        if (stored.startsWith(QLatin1String("s:")))
            appKey().writeString(name, stored.mid(2));
        else if (stored.startsWith(QLatin1String("d:")))
            appKey().writeDWord(name, stored.mid(2).toUInt());

        const TdmQelConfigCnt store(QStringLiteral("QEL Halcyte"));
        QCOMPARE(store.ReadBoolean(name, false), asBoolean);
        // With default true, text values give the same answer as with default false except
        // "maybe", which falls back to true. Missing and DWORD values give the default, true.
        QCOMPARE(store.ReadBoolean(name, true), stored.startsWith(QLatin1String("s:")) ? asBoolean || stored == "s:maybe" : true);
        QCOMPARE(store.ReadInteger(name, 77), asInteger);
        QCOMPARE(store.ReadString(name, QStringLiteral("dflt")), asString);
    }

    void writesUseTheStorageFormat()
    {
        TdmQelConfigCnt store(QStringLiteral("QEL Halcyte"));
        // Booleans are stored as the string TRUE and integers as DWORDs. The ESN code is trimmed,
        // and the version goes to the App subkey.
        store.SetAutoPopIn(true);
        store.SetAutoPopOfferDelay(12);
        store.SetEsnCode(QStringLiteral("  82 "));
        store.SetAppVersion(QStringLiteral("0.1.0"));
        QCOMPARE(appKey().readString(QStringLiteral("Auto-Pop In")), QStringLiteral("TRUE"));
        QCOMPARE(appKey().readDWord(QStringLiteral("Auto-Pop OfferDelay")), 12u);
        QCOMPARE(appKey().readString(QStringLiteral("ESN Code")), QStringLiteral("82"));
        QCOMPARE(appKey(QStringLiteral("App")).readString(QStringLiteral("Version")), QStringLiteral("0.1.0"));
        QVERIFY(store.IsConfigured());

        // The getter reads the registry again rather than a cached value, so an outside write
        // shows at once, trimmed to "83".
        appKey().writeString(QStringLiteral("ESN Code"), QStringLiteral(" 83 "));   // written by someone else
        QCOMPARE(store.GetEsnCode(), QStringLiteral("83"));
    }

    void mainWindowLayout()
    {
        TdmQelConfigCnt store(QStringLiteral("QEL Halcyte"));
        Window window;
        store.LoadClientLayout(window);
        // Defaults from an empty key: 640 by 480, logging on, and a duration column width of 56.
        QCOMPARE(window.width, 640);
        QCOMPARE(window.height, 480);
        QVERIFY(window.logging);
        QCOMPARE(window.columns.value(QStringLiteral("Call Queue\\Column Log Duration")), 56);

        window.top = 10, window.left = 20, window.width = 700, window.height = 500, window.state = 0;
        store.SaveClientLayout(window);
        // The second save has state 2 and screen-sized bounds. The load below returns the bounds
        // from the first save (10, 20, 700, 500) with state 2 and the new column width. A save in
        // that state keeps the earlier normal bounds and stores only the state and columns.
        window.top = 0, window.left = 0, window.width = 1920, window.height = 1080, window.state = 2;
        window.columns[QStringLiteral("Call Queue\\Column Log Timestamp")] = 150;
        store.SaveClientLayout(window);

        Window loaded;
        store.LoadClientLayout(loaded);
        QCOMPARE(loaded.top, 10);
        QCOMPARE(loaded.left, 20);
        QCOMPARE(loaded.width, 700);
        QCOMPARE(loaded.height, 500);
        QCOMPARE(loaded.state, 2);
        QCOMPARE(loaded.columns.value(QStringLiteral("Call Queue\\Column Log Timestamp")), 150);
    }

    void dockedWindowsKeepTheirFloatingBounds()
    {
        TdmQelConfigCnt store(QStringLiteral("QEL Halcyte"));
        Window window;
        window.docked = false;
        window.top = 5, window.left = 6, window.width = 300, window.height = 90;
        store.SaveCallsLayout(window);
        store.SavePhoneLayout(window);

        // Saving while docked stores docked, text size and appearance but keeps the floating
        // bounds from the undocked save (5, 6, 300, 90) instead of the 1s.
        window.docked = true;
        window.top = window.left = window.width = window.height = 1;
        window.textSize = 12;
        window.appearance = QStringLiteral("Line 2");
        store.SaveCallsLayout(window);
        store.SavePhoneLayout(window);

        Window calls;
        store.LoadCallsLayout(calls);
        QVERIFY(calls.docked);
        QCOMPARE(calls.textSize, 12);
        QCOMPARE(calls.width, 300);
        QCOMPARE(calls.top, 5);
        Window phone;
        store.LoadPhoneLayout(phone);
        QCOMPARE(phone.appearance, QStringLiteral("Line 2"));
        QCOMPARE(phone.height, 90);
    }

    void missingAppearanceKeepsTheWindowsOwn()
    {
        const TdmQelConfigCnt store(QStringLiteral("QEL Halcyte"));
        Window phone;
        phone.appearance = QStringLiteral("Reception");
        store.LoadPhoneLayout(phone);
        QCOMPARE(phone.appearance, QStringLiteral("Reception"));
        // With nothing stored, the phone layout still gets its default width of 210, while the
        // appearance the window already had is left alone.
        QCOMPARE(phone.width, 210);
    }

    void loadDevices()
    {
        // Device 5 has two addresses and device 0 one, giving two device entries, with device 5
        // first.
        auto service = std::make_shared<Fake::Service>();
        for (auto [device, address] : {std::pair{5, 0}, std::pair{5, 1}, std::pair{0, 0}})
            service->addresses.push_back(std::make_shared<Fake::Address>(device, address));
        TLxTAPI tapi([service] { return service; });
        tapi.SetActive(true);

        TdmQelConfigCnt store(QStringLiteral("QEL Halcyte"));
        TLxDeviceList list;
        // A fresh key: every address gets its key; device 0 matches the default id 0.
        QCOMPARE(store.LoadDevices(tapi.Devices(), list), 1);
        // The return value is the list index of the device whose id equals the current device id:
        // 0 matches the second entry, so 1. Id 5 matches index 0, and id 9 matches none, so -1.
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].text, QStringLiteral("fake.tsp"));
        QCOMPARE(list[0].device, tapi.Devices()->Items(0));
        const RegistryKey line = appKey(QStringLiteral("Devices\\Device5\\Addresses\\Line 5.1"));
        QCOMPARE(line.readString(QStringLiteral("CanMakeCall")), QStringLiteral("TRUE"));
        QCOMPARE(line.readString(QStringLiteral("Hide")), QStringLiteral("FALSE"));
        QCOMPARE(line.readString(QStringLiteral("AddrOwner")), QStringLiteral("TRUE"));

        // Stored flags are loaded, and a value missing from an existing key
        // keeps what the address holds.
        appKey(QStringLiteral("Devices\\Device5\\Addresses\\Line 5.1")).writeString(QStringLiteral("Hide"), QStringLiteral("y"));
        appKey(QStringLiteral("Devices\\Device5\\Addresses\\Line 5.1")).deleteValue(QStringLiteral("AddrOwner"));
        // Items(1) of device 5 is address 1, the one whose key was just edited.
        TLxTapiAddress *address = tapi.Devices()->Items(0)->Addresses()->Items(1);
        address->SetAddrOwner(false);
        store.SetCurrentDeviceId(5);
        QCOMPARE(store.LoadDevices(tapi.Devices(), list), 0);
        // The stored "y" is read with the boolean rules above, so Hide becomes true. The deleted
        // AddrOwner leaves the address's own false in place.
        QVERIFY(address->Hide());
        QVERIFY(!address->AddrOwner());

        address->SetAddrInternal(true);
        // Saving writes the address's current flags back into its key as TRUE or FALSE text.
        store.SaveDevices(list);
        QCOMPARE(line.readString(QStringLiteral("AddrInternal")), QStringLiteral("TRUE"));

        store.SetCurrentDeviceId(9);
        QCOMPARE(store.LoadDevices(tapi.Devices(), list), -1);
    }

    void tcpIpOffer_data()
    {
        // Both files hold the kernel's text form. The port range is two numbers separated by a
        // tab.
        QTest::addColumn<QByteArray>("portRange");   // empty: file missing
        QTest::addColumn<QByteArray>("finTimeout");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<MessagePresenter::Answer>("answer");
        QTest::addColumn<QByteArray>("portRangeAfter");
        QTest::addColumn<QByteArray>("finTimeoutAfter");

        using A = MessagePresenter::Answer;
        // When the values already match, the user is not asked and the files are left as they
        // were. A 1024 lower bound is kept.
        QTest::newRow("already tuned") << QByteArray("1024\t65534") << QByteArray("30") << false << A::Yes
                                       << QByteArray("1024\t65534") << QByteArray("30");
        // A missing port range file is asked about, and on Yes it is written as 32768 to 65534.
        QTest::newRow("port range missing") << QByteArray() << QByteArray("30") << true << A::Yes
                                            << QByteArray("32768\t65534") << QByteArray("30");
        // On Yes the lower bound is kept, the upper bound becomes 65534 and the FIN timeout
        // becomes 30.
        QTest::newRow("accepted") << QByteArray("32768\t60999") << QByteArray("60") << true << A::Yes
                                  << QByteArray("32768\t65534") << QByteArray("30");
        QTest::newRow("declined") << QByteArray("32768\t60999") << QByteArray("60") << true << A::No
                                  << QByteArray("32768\t60999") << QByteArray("60");
        // An unparseable timeout still leads to the question; with No, neither file changes.
        QTest::newRow("unreadable value") << QByteArray("32768\t60999") << QByteArray("soon") << true << A::No
                                          << QByteArray("32768\t60999") << QByteArray("soon");
    }

    void tcpIpOffer()
    {
        QFETCH(QByteArray, portRange);
        QFETCH(QByteArray, finTimeout);
        QFETCH(bool, asked);
        QFETCH(MessagePresenter::Answer, answer);
        QFETCH(QByteArray, portRangeAfter);
        QFETCH(QByteArray, finTimeoutAfter);

        // Made before the store, so the environment variable already points at the temporary files
        // when the offer runs.
        Sysctl sysctl;
        if (!portRange.isEmpty())
            sysctl.write(QStringLiteral("ip_local_port_range"), portRange);
        sysctl.write(QStringLiteral("tcp_fin_timeout"), finTimeout);

        RecordingPresenter user(answer);
        TdmQelConfigCnt store(QStringLiteral("QEL Halcyte"));
        store.OfferTcpIpTuning();

        // At most one question is asked; the answer alone decides whether the files are written.
        QCOMPARE(user.boxes.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(user.boxes[0].caption, QStringLiteral("May Halcyte Alter TCP/IP?"));
            QVERIFY(user.boxes[0].text.startsWith(QLatin1String("Halcyte believes that it can improve")));
            QCOMPARE(user.boxes[0].buttons, MessagePresenter::Buttons::YesNo);
            QCOMPARE(user.boxes[0].icon, MessagePresenter::Icon::Question);
        }
        QCOMPARE(sysctl.read(QStringLiteral("ip_local_port_range")), portRangeAfter);
        QCOMPARE(sysctl.read(QStringLiteral("tcp_fin_timeout")), finTimeoutAfter);
    }

    void tcpIpOfferWithoutParametersAsksNothing()
    {
        // With no parameter files at all there is nothing to compare, so no question is shown even
        // though the answer would be Yes.
        qputenv("HALCYTE_SYSCTL_ROOT", "/nonexistent");
        RecordingPresenter user(MessagePresenter::Answer::Yes);
        TdmQelConfigCnt(QStringLiteral("QEL Halcyte")).OfferTcpIpTuning();
        qunsetenv("HALCYTE_SYSCTL_ROOT");
        QVERIFY(user.boxes.isEmpty());
    }

    void refusedWriteShowsTheSystemsMessage()
    {
        Sysctl sysctl;
        sysctl.write(QStringLiteral("tcp_fin_timeout"), "60");
        // A folder where the file should be: no user, root included, can write it.
        QDir(sysctl.root.path()).mkpath(QStringLiteral("net/ipv4/ip_local_port_range"));

        RecordingPresenter user(MessagePresenter::Answer::Yes);
        // The write of ip_local_port_range fails with EISDIR. After the question, a second box
        // shows the system's error text.
        TdmQelConfigCnt(QStringLiteral("QEL Halcyte")).OfferTcpIpTuning();
        QCOMPARE(user.boxes.size(), 2);
        QCOMPARE(user.boxes[1].caption, QStringLiteral("Error"));
        QCOMPARE(user.boxes[1].icon, MessagePresenter::Icon::Error);
        QVERIFY2(user.boxes[1].text.contains(QLatin1String("Is a directory")), qPrintable(user.boxes[1].text));
    }
};

QTEST_MAIN(SettingsStoreTest)
#include "tst_settingsstore.moc"
