/*
 * Tests TLxTAPI against a fake telephony service: activation builds a device list from the
 * service's addresses, MonitorDevice registers one device's addresses for notifications, and
 * DispatchEvent routes events to the matching handler callback. Fixture gives each test a fresh
 * Fake::Service and a TLxTAPI whose factory returns it, so the test can inspect the initialize and
 * shutdown counts, event filter and registrations the component made. Errors show up as boxes on a
 * RecordingPresenter created before the work starts. The last two tests drive the service's sink
 * from a separate thread to check that events reach the test thread in order and that deactivation
 * releases a waiting thread.
 */
#include "FakeTapi.h"
#include "RecordingPresenter.h"
#include "TLxTAPI.h"

#include <QTest>
#include <QThread>

#include <atomic>

namespace {

// service is declared before tapi, so it already exists when tapi's factory, which captures this,
// is called.
struct Fixture
{
    std::shared_ptr<Fake::Service> service = std::make_shared<Fake::Service>();
    TLxTAPI tapi{[this] { return service; }};

    // Appends a fake address with the given device and address id to the service and returns it so
    // a test can alter it.
    std::shared_ptr<Fake::Address> addAddress(qint32 device, qint32 id)
    {
        auto address = std::make_shared<Fake::Address>(device, id);
        service->addresses.push_back(address);
        return address;
    }
};

} // namespace

class LxTapiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void activationBuildsTheDeviceModel()
    {
        Fixture f;
        f.addAddress(7, 0);
        // Reading the address id of this address fails.
        f.addAddress(3, 0)->failingCapabilities = {AC_ADDRESSID};   // unreadable: skipped
        f.addAddress(7, 1);
        f.service->addresses.push_back(std::make_shared<Fake::BareAddress>());   // no capabilities: skipped
        f.addAddress(7, 1);   // same id again: one item
        f.addAddress(3, 2)->strings[ACS_SWITCHSPECIFIC] = QStringLiteral("PBX 4.2");
        auto noDial = f.addAddress(3, 5);
        // A zero CallFeatures1 capability makes this address report that it cannot make calls.
        noDial->capabilities[AC_CALLFEATURES1] = 0;

        f.tapi.SetActive(true);
        QVERIFY(f.tapi.Active());
        QCOMPARE(f.service->initializeCount, 1);
        QCOMPARE(f.service->eventFilter, 0x1FFFF);

        TLxTapiDevices *devices = f.tapi.Devices();
        // Devices appear in first-seen order: 7 with addresses 0 and 1, and 3 with addresses 2 and
        // 5, the unreadable address 0 being skipped.
        QCOMPARE(devices->Count(), 2);
        QCOMPARE(devices->Items(0)->PermanentDeviceID(), 7);
        QCOMPARE(devices->Items(0)->Addresses()->Count(), 2);
        const TLxTapiDevice *second = devices->Items(1);
        QCOMPARE(second->PermanentDeviceID(), 3);
        QCOMPARE(second->LineID(), 30);
        QCOMPARE(second->Description(), QStringLiteral("fake.tsp"));   // no provider file: its name
        QCOMPARE(second->SwitchSpecific(), QStringLiteral("PBX 4.2"));
        QCOMPARE(second->ProviderSpecific(), QString());
        QCOMPARE(second->Addresses()->Count(), 2);
        QVERIFY(second->Addresses()->Items(0)->CanMakeCall());
        QVERIFY(!second->Addresses()->Items(1)->CanMakeCall());
        // An address is its owner by default.
        QVERIFY(second->Addresses()->Items(0)->AddrOwner());

        f.tapi.SetActive(true);   // same value: nothing happens
        QCOMPARE(f.service->initializeCount, 1);
        // Deactivating shuts the service down once and drops the device list.
        f.tapi.SetActive(false);
        QCOMPARE(f.service->shutdownCount, 1);
        QCOMPARE(f.tapi.Devices(), nullptr);
    }

    void monitorRegistersVisibleAddressesOfOneDevice()
    {
        Fixture f;
        f.addAddress(1, 0);
        f.addAddress(2, 0);
        f.addAddress(2, 1);
        f.addAddress(2, 2);
        f.tapi.SetActive(true);
        TLxTapiAddresses *addresses = f.tapi.Devices()->Items(1)->Addresses();
        // The first address of device 2 is registered without ownership, and the hidden second one
        // is not registered.
        addresses->Items(0)->SetAddrOwner(false);
        addresses->Items(1)->SetHide(true);

        f.tapi.MonitorDevice(2);
        QVERIFY(f.service->sink);
        // Two registrations: the hidden address is skipped, and each registration carries its
        // address's owner flag.
        QCOMPARE(f.service->registrations.size(), std::size_t(2));
        QCOMPARE(f.service->registrations[0].address, addresses->Items(0)->Address());
        QVERIFY(!f.service->registrations[0].owner);
        QCOMPARE(f.service->registrations[1].address, addresses->Items(2)->Address());
        QVERIFY(f.service->registrations[1].owner);
        QCOMPARE(f.service->registrations[1].callbackInstance, 7);
        // The registration the service returned is stored on the address; the skipped address
        // keeps 0.
        QCOMPARE(addresses->Items(2)->Registration(), 102);
        QCOMPARE(addresses->Items(1)->Registration(), 0);
    }

    void monitorFailures_data()
    {
        QTest::addColumn<bool>("failAdvise");
        QTest::addColumn<QString>("registrationError");
        QTest::addColumn<QString>("shownText");
        QTest::addColumn<int>("registered");

        // A failed advise registers nothing and shows nothing.
        QTest::newRow("advise fails silently") << true << QString() << QString() << 0;
        // Registration fails at the second address, so one succeeds and the third is never tried;
        // the service's error text is shown.
        QTest::newRow("registration error shown") << false << QStringLiteral("Line is busy elsewhere.")
                                                  << QStringLiteral("Line is busy elsewhere.") << 1;
        // An empty error text is replaced by a fixed default message.
        QTest::newRow("empty error gets the default text")
            << false << QString() << QStringLiteral("Notification registration failed unexpectantly.") << 1;
    }

    void monitorFailures()
    {
        QFETCH(bool, failAdvise);
        QFETCH(QString, registrationError);
        QFETCH(QString, shownText);
        QFETCH(int, registered);

        RecordingPresenter user;
        Fixture f;
        for (int i = 0; i < 3; ++i)
            f.addAddress(4, i);
        f.service->failAdvise = failAdvise;
        f.service->failRegistrationAt = 1;
        f.service->registrationError = registrationError;
        f.tapi.SetActive(true);

        f.tapi.MonitorDevice(4);
        QCOMPARE(int(f.service->registrations.size()), registered);
        if (shownText.isEmpty()) {
            QVERIFY(user.boxes.isEmpty());
        } else {
            QCOMPARE(user.boxes.size(), 1);
            QCOMPARE(user.boxes[0].caption, QStringLiteral("Error"));
            QCOMPARE(user.boxes[0].text, shownText);
            QCOMPARE(user.boxes[0].icon, MessagePresenter::Icon::Error);
        }
    }

    void monitorUnknownDeviceRegistersNothing()
    {
        RecordingPresenter user;
        Fixture f;
        f.addAddress(1, 0);
        f.tapi.SetActive(true);
        // A device id that no address has registers nothing and reports nothing.
        f.tapi.MonitorDevice(99);
        QVERIFY(f.service->registrations.empty());
        QVERIFY(user.boxes.isEmpty());
    }

    void dispatchRaisesTheMatchingEvent()
    {
        RecordingPresenter user;
        Fixture f;
        auto address = f.addAddress(1, 0);
        f.tapi.SetActive(true);

        int raised = 0;
        std::shared_ptr<ITAddress> seenAddress;
        // The handler checks the sender and the state and records the address it was given.
        f.tapi.OnCallState = [&](TLxTAPI *sender, const std::shared_ptr<ITAddress> &a,
                                 const std::shared_ptr<ITCallStateEvent> &event) {
            QCOMPARE(sender, &f.tapi);
            QCOMPARE(event->get_State(), CS_OFFERING);
            seenAddress = a;
            ++raised;
        };
        auto call = std::make_shared<Fake::Call>();
        call->address = address;
        const auto event = std::make_shared<Fake::CallStateEvent>(call, CS_OFFERING);

        f.tapi.DispatchEvent(TE_CALLSTATE, event);
        QCOMPARE(raised, 1);
        // The address passed to the handler is the one of the event's call.
        QCOMPARE(seenAddress, std::static_pointer_cast<ITAddress>(address));

        // A private event, an unknown event number and a notification event whose object is a
        // call-state event raise nothing.
        f.tapi.DispatchEvent(TE_PRIVATE, event);
        f.tapi.DispatchEvent(TAPI_EVENT(0x20000), event);
        f.tapi.DispatchEvent(TE_CALLNOTIFICATION, event);   // object lacks that interface
        QCOMPARE(raised, 1);

        call->failAddress = true;   // the call's address cannot be read: an error, no event
        f.tapi.DispatchEvent(TE_CALLSTATE, event);
        QCOMPARE(raised, 1);
        QCOMPARE(user.boxes.size(), 1);
        // The box shows the text of the fake's failure.
        QCOMPARE(user.boxes[0].text, QStringLiteral("Fake failure"));

        f.tapi.SetActive(false);
        call->failAddress = false;
        f.tapi.DispatchEvent(TE_CALLSTATE, event);   // inactive: nothing
        QCOMPARE(raised, 1);
    }

    void addressRulesForUnreadableAddresses()
    {
        RecordingPresenter user;
        Fixture f;
        f.addAddress(1, 0);
        f.tapi.SetActive(true);

        int tapiObjectEvents = 0;
        int addressEvents = 0;
        f.tapi.OnTapiObject = [&](TLxTAPI *, const std::shared_ptr<ITAddress> &, const auto &) { ++tapiObjectEvents; };
        f.tapi.OnAddress = [&](TLxTAPI *, const std::shared_ptr<ITAddress> &address, const auto &) {
            QVERIFY(!address);
            ++addressEvents;
        };
        // A TapiObject event with a null address raises no handler and shows one error box.
        f.tapi.DispatchEvent(TE_TAPIOBJECT, std::make_shared<Fake::TapiObjectEvent>(nullptr));
        // An Address event with a null address is still raised, with the null address passed
        // through.
        f.tapi.DispatchEvent(TE_ADDRESS, std::make_shared<Fake::AddressEvent>(nullptr));
        QCOMPARE(tapiObjectEvents, 0);
        QCOMPARE(user.boxes.size(), 1);
        QCOMPARE(addressEvents, 1);
    }

    // Events from a service thread run on this thread, in order, and the
    // service thread is held until each handler has finished.
    void eventsCrossToTheComponentThreadInOrder()
    {
        Fixture f;
        auto address = f.addAddress(1, 0);
        f.tapi.SetActive(true);
        f.tapi.MonitorDevice(1);

        auto call = std::make_shared<Fake::Call>();
        call->address = address;
        QList<int> seen;
        // Counts handlers running at once, so the check inside proves no handler ever overlaps
        // another.
        std::atomic<int> handlersRunning = 0;
        f.tapi.OnCallState = [&](TLxTAPI *, const auto &, const std::shared_ptr<ITCallStateEvent> &event) {
            QCOMPARE(QThread::currentThread(), thread());
            QCOMPARE(++handlersRunning, 1);
            seen.append(event->get_State());
            --handlersRunning;
        };

        constexpr int Events = 200;
        std::atomic<int> delivered = 0;
        QThread *service = QThread::create([&] {
            for (int i = 0; i < Events; ++i) {
                // The states cycle through 0 to 6, which lets the order be checked afterwards.
                f.service->sink->Event(TE_CALLSTATE, std::make_shared<Fake::CallStateEvent>(call, CALL_STATE(i % 7)));
                // Event returned: its handler must have run already.
                if (seen.size() == i + 1)
                    ++delivered;
            }
        });
        service->start();
        // QTRY keeps the test thread's event loop running while it waits, so the queued events get
        // handled.
        QTRY_VERIFY_WITH_TIMEOUT(service->isFinished(), 20000);
        // Deleted only once finished, because the lambda uses this function's locals.
        delete service;

        QCOMPARE(delivered.load(), Events);
        QCOMPARE(seen.size(), Events);
        for (int i = 0; i < Events; ++i)
            QCOMPARE(seen[i], i % 7);
    }

    // Deactivating releases a service thread that waits for its event.
    void deactivationReleasesAWaitingServiceThread()
    {
        Fixture f;
        f.addAddress(1, 0);
        f.tapi.SetActive(true);
        f.tapi.MonitorDevice(1);
        auto sink = f.service->sink;

        std::atomic<bool> returned = false;
        QThread *service = QThread::create([&] {
            // Sends one event from a separate thread, which waits in Event until this thread
            // answers.
            sink->Event(TE_CALLSTATE, std::make_shared<Fake::CallStateEvent>(nullptr));
            returned = true;
        });
        service->start();
        QTest::qWait(50);   // the thread now waits for this thread
        f.tapi.SetActive(false);
        // SetActive(false) must let Event return without this thread handling the event.
        QTRY_VERIFY_WITH_TIMEOUT(returned.load(), 5000);
        // Joins the thread before deleting it.
        service->wait();
        delete service;

        sink->Event(TE_CALLSTATE, std::make_shared<Fake::CallStateEvent>(nullptr));   // detached: ignored
    }
};

QTEST_MAIN(LxTapiTest)
#include "tst_lxtapi.moc"
