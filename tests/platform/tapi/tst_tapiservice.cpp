/*
 * Tests the service's lifecycle and how it routes requests and events over its providers.
 * Initialize succeeds when at least one provider starts; otherwise it fails, and the error carries
 * the provider's reason. Calls made before Initialize, or a second Initialize, fail with fixed
 * codes. Addresses are listed provider by provider, and registrations, the event filter and
 * advised sinks together decide which events a sink receives. The last two tests load the
 * simulated switch as a plugin from a search path, and feed it a configuration file; both the path
 * and the file are named by environment variables.
 */
#include "EventRecorder.h"
#include "ITAddress.h"
#include "SimSwitch.h"
#include "TapiError.h"
#include "TapiService.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A provider that refuses to start.
class BrokenProvider : public TapiProvider
{
public:
    QString fileName() const override { return QStringLiteral("broken.so"); }
    // The only failing member; Initialize is expected to pass its message on.
    void start(TapiEventCallback) override { throw TapiError(E_FAIL, QStringLiteral("The modem is unplugged.")); }
    void stop() override {}
    std::vector<std::shared_ptr<ITAddress>> addresses() const override { return {}; }
    void setCallNotifications(const std::shared_ptr<ITAddress> &, bool, bool, qint32) override {}
};

// The tests rely on this switch exposing three addresses, 201, 202 and 301, in that order.
std::shared_ptr<SimSwitch> quietSwitch()
{
    return std::make_shared<SimSwitch>(SwitchConfig::fromJson({{"controlSocket", false}, {"answerDelayMs", 0}}));
}

// Runs statement and returns the code of a TapiError it throws, or 0 when it throws nothing. Any
// other exception passes through, and an error whose code is 0 cannot be told apart from success.
template<typename F>
quint32 errorCodeOf(F &&statement)
{
    try {
        statement();
    } catch (const TapiError &error) {
        return error.code();
    }
    return 0;
}

// Drains a fresh enumerator, whose Next answers false once the addresses run out.
std::vector<std::shared_ptr<ITAddress>> allAddresses(ITTAPI &tapi)
{
    std::vector<std::shared_ptr<ITAddress>> result;
    const auto walk = tapi.EnumerateAddresses();
    std::shared_ptr<ITAddress> address;
    while (walk->Next(address))
        result.push_back(address);
    return result;
}

} // namespace

class TestTapiService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void initializeNeedsOneWorkingProvider();
    void operationsNeedInitialize();
    void addressesOfEveryProviderInOrder();
    void registrationChecksItsArguments();
    void eventsFollowFilterRegistrationAndSinks();
    void providerPluginIsLoadedFromTheSearchPath();
    void pluginReadsTheSwitchConfiguration();
};

// QTest calls init before each test function. The plugin tests set these variables, so clearing
// them keeps one test's provider path or configuration from reaching the next.
void TestTapiService::init()
{
    qunsetenv("HALCYTE_SWITCH_CONFIG");
    qunsetenv("HALCYTE_PROVIDER_PATH");
    qunsetenv("HALCYTE_SWITCH_SOCKET");
}

void TestTapiService::initializeNeedsOneWorkingProvider()
{
    // An empty provider list cannot initialize and gives E_FAIL.
    TapiService none(std::vector<std::shared_ptr<TapiProvider>>{});
    QCOMPARE(errorCodeOf([&] { none.Initialize(); }), E_FAIL);

    TapiService broken({std::make_shared<BrokenProvider>()});
    try {
        broken.Initialize();
        QFAIL("started without a provider");
    } catch (const TapiError &e) {
        QVERIFY(QString::fromUtf8(e.what()).contains(QStringLiteral("The modem is unplugged.")));
    }

    // One provider that starts is enough.
    TapiService mixed({std::make_shared<BrokenProvider>(), quietSwitch()});
    // The broken provider is passed over, and the switch's three addresses are served.
    mixed.Initialize();
    QCOMPARE(allAddresses(mixed).size(), std::size_t(3));
}

void TestTapiService::operationsNeedInitialize()
{
    TapiService service({quietSwitch()});
    // Before Initialize, both enumeration and Advise fail with E_UNEXPECTED.
    QCOMPARE(errorCodeOf([&] { service.EnumerateAddresses(); }), E_UNEXPECTED);
    QCOMPARE(errorCodeOf([&] { service.Advise(std::make_shared<EventRecorder>()); }), E_UNEXPECTED);
    service.Shutdown();   // harmless before Initialize
    service.Initialize();
    // A second Initialize is refused the same way, and a null sink gets E_POINTER.
    QCOMPARE(errorCodeOf([&] { service.Initialize(); }), E_UNEXPECTED);
    QCOMPARE(errorCodeOf([&] { service.Advise(nullptr); }), E_POINTER);
    // Shutdown twice in a row is accepted, and Initialize afterwards serves the addresses again.
    service.Shutdown();
    service.Shutdown();
    // A service can be initialised again after a shutdown.
    service.Initialize();
    QCOMPARE(allAddresses(service).size(), std::size_t(3));
}

void TestTapiService::addressesOfEveryProviderInOrder()
{
    // A second switch with a single line, 900; the expected list puts the first provider's 201,
    // 202 and 301 before it.
    auto second = std::make_shared<SimSwitch>(SwitchConfig::fromJson({{"controlSocket", false},
        {"devices", QJsonArray{QJsonObject{{"lines", QJsonArray{QJsonObject{{"dialableAddress", "900"}}}}}}}}));
    TapiService service(std::vector<std::shared_ptr<TapiProvider>>{quietSwitch(), second});
    service.Initialize();
    const auto addresses = allAddresses(service);
    QStringList numbers;
    for (const auto &address : addresses)
        numbers << address->get_DialableAddress();
    QCOMPARE(numbers, QStringList({"201", "202", "301", "900"}));

    const auto walk = service.EnumerateAddresses();
    std::shared_ptr<ITAddress> address;
    // Exhausts the enumerator; Next then keeps answering false until Reset rewinds it to the first
    // address.
    while (walk->Next(address)) {
    }
    QVERIFY(!walk->Next(address));
    walk->Reset();
    QVERIFY(walk->Next(address));
    // Reset yields the same object as the first enumeration, not merely an equal one.
    QCOMPARE(address, addresses.front());
    // An in-process provider has no file.
    QCOMPARE(service.providerFilePath(addresses.front()->get_ServiceProviderName()), QString());
}

void TestTapiService::registrationChecksItsArguments()
{
    TapiService service({quietSwitch()});
    service.Initialize();
    const auto line = allAddresses(service).front();
    // An address of a separate switch that the service was never given; it is rejected with
    // TAPI_E_INVALADDRESS.
    const auto foreign = quietSwitch()->addresses().front();

    QCOMPARE(errorCodeOf([&] { service.RegisterCallNotifications(nullptr, true, true, TAPIMEDIATYPE_AUDIO, 0); }), E_POINTER);
    QCOMPARE(errorCodeOf([&] { service.RegisterCallNotifications(foreign, true, true, TAPIMEDIATYPE_AUDIO, 0); }), TAPI_E_INVALADDRESS);
    QCOMPARE(errorCodeOf([&] { service.RegisterCallNotifications(line, true, true, TAPIMEDIATYPE_VIDEO, 0); }), TAPI_E_INVALIDMEDIATYPE);
    // Each registration gets its own nonzero cookie. A cookie can be unregistered once, and a
    // second attempt gives TAPI_E_NOTREGISTERED.
    const qint32 first = service.RegisterCallNotifications(line, true, true, TAPIMEDIATYPE_AUDIO, 0);
    const qint32 second = service.RegisterCallNotifications(line, true, false, TAPIMEDIATYPE_AUDIO, 0);
    QVERIFY(first != 0);
    QVERIFY(second != first);
    service.UnregisterNotifications(first);
    QCOMPARE(errorCodeOf([&] { service.UnregisterNotifications(first); }), TAPI_E_NOTREGISTERED);

    // The registration that remains still reports the line's calls, with its own rights.
    auto recorder = std::make_shared<EventRecorder>();
    // The remaining registration was made with false as its third argument, and a call from 202 to
    // 201 must reach the sink as a CNE_MONITOR notification.
    service.Advise(recorder);
    service.put_EventFilter(TE_CALLNOTIFICATION);
    auto caller = allAddresses(service)[1]->CreateCall(line->get_DialableAddress(), LINEADDRESSTYPE_PHONENUMBER,
                                                       TAPIMEDIATYPE_AUDIO);
    caller->Connect(false);
    QVERIFY(recorder->waitFor([](const auto &entries) { return !entries.empty(); }));
    QCOMPARE(recorder->eventsOf<ITCallNotificationEvent>().front()->get_Event(), CNE_MONITOR);
}

void TestTapiService::eventsFollowFilterRegistrationAndSinks()
{
    auto simSwitch = quietSwitch();
    TapiService service({simSwitch});
    service.Initialize();
    // A new service's filter is 0, and the test relies on it passing no events.
    QCOMPARE(service.get_EventFilter(), 0);
    auto recorder = std::make_shared<EventRecorder>();
    auto other = std::make_shared<EventRecorder>();
    service.Advise(recorder);
    const qint32 otherCookie = service.Advise(other);
    const auto line = allAddresses(service).front();

    // The default filter lets nothing through.
    line->put_MessageWaiting(true);
    // Callback instance 5 comes back on this registration's call-state events, as checked at the
    // end.
    const qint32 registration = service.RegisterCallNotifications(line, true, true, TAPIMEDIATYPE_AUDIO, 5);
    // Only call states pass this filter.
    service.put_EventFilter(TE_CALLSTATE);
    // The other recorder is no longer advised from here on, and must end up empty.
    service.Unadvise(otherCookie);
    // Only TE_CALLSTATE passes now, so this address change is dropped as well.
    line->put_MessageWaiting(false);
    auto call = line->CreateCall("5551234", LINEADDRESSTYPE_PHONENUMBER, TAPIMEDIATYPE_AUDIO);
    call->Connect(true);
    QVERIFY(recorder->waitForState(std::dynamic_pointer_cast<ITCallInfo>(call), CS_CONNECTED));

    // Without a registration the line's calls are not reported.
    service.UnregisterNotifications(registration);
    // With the registration gone, address events still pass the wide filter, but the disconnect
    // adds no call-state event. The expected record is the connect's two call-state events, then
    // one address event.
    service.put_EventFilter(0x1FFFF);
    call->Disconnect(DC_NORMAL);
    line->put_MessageWaiting(true);
    QVERIFY(recorder->waitFor([](const auto &entries) { return entries.back().kind == TE_ADDRESS; }));

    std::vector<TAPI_EVENT> kinds;
    for (const auto &entry : recorder->entries())
        kinds.push_back(entry.kind);
    QCOMPARE(kinds, (std::vector<TAPI_EVENT>{TE_CALLSTATE, TE_CALLSTATE, TE_ADDRESS}));
    QVERIFY(other->entries().empty());
    QCOMPARE(recorder->eventsOf<ITCallStateEvent>().front()->get_CallbackInstance(), 5);
}

void TestTapiService::providerPluginIsLoadedFromTheSearchPath()
{
    // The first entry does not exist and must be passed over; the build's provider directory
    // follows it.
    qputenv("HALCYTE_PROVIDER_PATH", QByteArray("/nonexistent:") + HALCYTE_PROVIDER_DIR);
    QCOMPARE(TapiService::providerSearchPath().first(), QStringLiteral("/nonexistent"));
    // The default constructor finds providers on the search path instead of taking them as
    // arguments.
    TapiService service;
    service.Initialize();
    const auto addresses = allAddresses(service);
    QCOMPARE(addresses.size(), std::size_t(3));
    const auto caps = std::dynamic_pointer_cast<ITAddressCapabilities>(addresses.front());
    QVERIFY(caps);
    // The loaded provider's addresses offer the capabilities interface; the device id is compared
    // with a fixed value.
    QCOMPARE(caps->get_AddressCapability(AC_PERMANENTDEVICEID), 0x10001);

    // A provider loaded from a file reports that file's absolute path, whereas an in-process one
    // reports none.
    const QString path = service.providerFilePath(addresses.front()->get_ServiceProviderName());
    QVERIFY(QFileInfo(path).isAbsolute());
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("halcyte-simswitch.so"));
    // Qt's plugin loader keeps the plugin's own metadata under the "MetaData" key; only the
    // version's presence is checked, not its value.
    const QJsonObject meta = QPluginLoader(path).metaData().value("MetaData").toObject();
    QCOMPARE(meta.value("FileDescription").toString(), QStringLiteral("QEL Halcyte Simulated Office Switch"));
    QCOMPARE(meta.value("InternalName").toString(), QStringLiteral("halcyte-simswitch"));
    QVERIFY(!meta.value("ProductVersion").toString().isEmpty());

    // A call through the plugin's switch works like one in-process.
    auto call = addresses.front()->CreateCall("5551234", LINEADDRESSTYPE_PHONENUMBER, TAPIMEDIATYPE_AUDIO);
    // A freshly created call is idle, and answering it is refused with TAPI_E_INVALCALLSTATE.
    QCOMPARE(std::dynamic_pointer_cast<ITCallInfo>(call)->get_CallState(), CS_IDLE);
    QCOMPARE(errorCodeOf([&] { call->Answer(); }), TAPI_E_INVALCALLSTATE);
    service.Shutdown();

    // A path with no provider on it leaves nothing to start, so Initialize gives E_FAIL.
    qputenv("HALCYTE_PROVIDER_PATH", "/nonexistent");
    TapiService nothing;
    QCOMPARE(errorCodeOf([&] { nothing.Initialize(); }), E_FAIL);
}

void TestTapiService::pluginReadsTheSwitchConfiguration()
{
    // Only the plugin directory is searched; the configuration names a single line, 55, called
    // Kitchen.
    qputenv("HALCYTE_PROVIDER_PATH", HALCYTE_PROVIDER_DIR);
    QTemporaryDir dir;
    const QString file = dir.filePath("switch.json");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(R"({"controlSocket": false, "devices": [{"lines": [{"dialableAddress": "55", "name": "Kitchen"}]}]})");
    out.close();
    qputenv("HALCYTE_SWITCH_CONFIG", file.toUtf8());
    TapiService service;
    service.Initialize();
    const auto addresses = allAddresses(service);
    QCOMPARE(addresses.size(), std::size_t(1));
    QCOMPARE(addresses.front()->get_AddressName(), QStringLiteral("Kitchen"));
    service.Shutdown();

    // A configuration that cannot be used is the reason Initialize gives.
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The same file, truncated, now holds a line without dialableAddress. Initialize must fail
    // with a message naming the missing field, and QVERIFY2 prints that message if it does not.
    out.write(R"({"devices": [{"lines": [{"name": "no number"}]}]})");
    out.close();
    TapiService broken;
    try {
        broken.Initialize();
        QFAIL("started with a broken configuration");
    } catch (const TapiError &e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("dialableAddress")), e.what());
    }
}

QTEST_GUILESS_MAIN(TestTapiService)
#include "tst_tapiservice.moc"
