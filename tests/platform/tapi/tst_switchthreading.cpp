/*
 * Drives a simulated switch through the service with an event sink that moves each event from the
 * switch's thread onto the main thread and blocks there until it has been handled, while the
 * handler calls back into the switch. The first test answers and hangs up 300 offered calls from
 * inside the handler and also dials out from inside it. It then checks the counts, each call's
 * sequence of states, and that the handler never ran nested or off the main thread. The second
 * test shuts the service down while an event is still waiting for the main thread, and checks that
 * only that event is handled afterwards.
 */
#include "ITAddress.h"
#include "ITCallInfo.h"
#include "SimSwitch.h"
#include "TapiError.h"
#include "TapiEvents.h"
#include "TapiService.h"

#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>

namespace {

// The way the client receives events: the switch's thread hands each event
// to the main thread and waits there until the handler has run. The
// handler calls back into the switch.
class BlockingSink : public QObject, public ITTAPIEventNotification
{
public:
    using Handler = std::function<void(TAPI_EVENT, const std::shared_ptr<IEventObject> &)>;

    explicit BlockingSink(Handler handler)
        : m_handler(std::move(handler))
    {
    }

    // Runs on the switch's thread. The blocking queued connection makes that thread wait until
    // handle has run in the sink's thread, so Event must not be called from the sink's own thread,
    // where such a connection cannot complete.
    void Event(TAPI_EVENT kind, const std::shared_ptr<IEventObject> &event) override
    {
        // If the sink is destroyed before the queued call runs, self is null and handle is
        // skipped.
        QPointer<BlockingSink> self(this);
        QMetaObject::invokeMethod(this, [self, kind, event] {
            if (self)
                self->handle(kind, event);
        }, Qt::BlockingQueuedConnection);
    }

    // Goes up when handle starts while an earlier call of it has not returned, as would happen if
    // something inside the handler ran the event loop and let another event in; the first test
    // expects 0.
    int reentered = 0;
    // Counts handler runs on a thread other than the one the sink belongs to; expected to stay 0.
    int offThread = 0;

private:
    void handle(TAPI_EVENT kind, const std::shared_ptr<IEventObject> &event)
    {
        if (QThread::currentThread() != thread())
            ++offThread;
        if (m_inHandler)
            ++reentered;
        m_inHandler = true;
        // Events caused by calls made inside m_handler count as reentered only if they are
        // delivered before it returns.
        m_handler(kind, event);
        m_inHandler = false;
    }

    Handler m_handler;
    bool m_inHandler = false;
};

// Runs the event loop until done() holds or timeoutMs passes. Unlike
// QTest::qWait it does not sleep between rounds, so each event the switch
// hands over is handled at once.
bool spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    // The poll timer checks done every 5 ms and quits the loop once it holds, and the single shot
    // quits it at the timeout. Both use the loop as context, so a timeout still pending when the
    // function returns is dropped along with the loop.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // If the condition already holds, the loop is never entered; the final call tells success
    // apart from a timeout.
    if (!done())
        loop.exec();
    return done();
}

} // namespace

class TestSwitchThreading : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hundredsOfCallsHandledThroughCallbacks();
    void shutdownWhileAnEventWaitsForTheMainThread();
};

void TestSwitchThreading::hundredsOfCallsHandledThroughCallbacks()
{
    // 300 inbound offers, and every tenth finished one dials out, so there are 30 outbound calls
    // and 330 disconnects in all.
    constexpr int Offered = 300;
    auto simSwitch = std::make_shared<SimSwitch>(SwitchConfig::fromJson(
        {{"controlSocket", false}, {"answerDelayMs", 1}, {"trunks", 2000}, {"digitDurationMs", 0}}));
    TapiService service({simSwitch});
    service.Initialize();
    service.put_EventFilter(0x1FFFF);

    // Histories are keyed by raw pointer, so keep holds each call from its notification or
    // creation onward; a released call's address could otherwise be reused by a later call,
    // merging two histories.
    QHash<ITCallInfo *, std::vector<CALL_STATE>> history;
    QHash<ITCallInfo *, bool> notified;
    std::vector<std::shared_ptr<ITCallInfo>> keep;
    int disconnected = 0;
    int inboundDone = 0;
    int dialedOut = 0;
    int errors = 0;
    const auto lines = simSwitch->addresses();

    auto sink = std::make_shared<BlockingSink>([&](TAPI_EVENT kind, const std::shared_ptr<IEventObject> &event) {
        try {
            // A notification marks the call as inbound for the history check at the end; it
            // carries no state of its own.
            if (kind == TE_CALLNOTIFICATION) {
                const auto call = std::dynamic_pointer_cast<ITCallNotificationEvent>(event)->get_Call();
                notified[call.get()] = true;
                keep.push_back(call);
                return;
            }
            // Ends an outbound call: once the single DTMF "1" sent on connect is reported as
            // generated, the call is hung up.
            if (kind == TE_GENERATEEVENT) {
                std::dynamic_pointer_cast<ITBasicCallControl>(
                    std::dynamic_pointer_cast<ITDigitGenerationEvent>(event)->get_Call())->Disconnect(DC_NORMAL);
                return;
            }
            if (kind != TE_CALLSTATE)
                return;
            const auto stateEvent = std::dynamic_pointer_cast<ITCallStateEvent>(event);
            const auto call = stateEvent->get_Call();
            history[call.get()].push_back(stateEvent->get_State());
            const auto control = std::dynamic_pointer_cast<ITBasicCallControl>(call);
            const bool outbound = call->get_CallInfoLong(CIL_ORIGIN) & LINECALLORIGIN_OUTBOUND;
            // Inbound calls go offering, then Answer, then connected, then Disconnect; outbound
            // calls send a digit on connect and finish through the TE_GENERATEEVENT branch above.
            switch (stateEvent->get_State()) {
            case CS_OFFERING:
                control->Answer();
                break;
            case CS_CONNECTED:
                if (outbound)
                    std::dynamic_pointer_cast<ITLegacyCallMediaControl>(call)->GenerateDigits("1", LINEDIGITMODE_DTMF);
                else
                    control->Disconnect(DC_NORMAL);
                break;
            case CS_DISCONNECTED:
                // disconnected counts both directions toward 330; inboundDone counts only inbound
                // calls, so outbound disconnects never start another dial-out.
                ++disconnected;
                if (!outbound)
                    ++inboundDone;
                // Every tenth finished inbound call dials out from inside
                // the handler, synchronously, while the switch's thread waits.
                if (!outbound && inboundDone % 10 == 0) {
                    // Dials from the address of the call that just ended, while the switch's
                    // thread is still blocked in Event waiting for this handler.
                    auto out = call->get_Address()->CreateCall("5550000", LINEADDRESSTYPE_PHONENUMBER, TAPIMEDIATYPE_AUDIO);
                    keep.push_back(std::dynamic_pointer_cast<ITCallInfo>(out));
                    out->Connect(true);
                    ++dialedOut;
                }
                break;
            default:
                break;
            }
        } catch (const TapiError &e) {
            ++errors;
            qWarning("%s", e.what());
        }
    });
    service.Advise(sink);
    for (const auto &line : lines)
        service.RegisterCallNotifications(line, true, true, TAPIMEDIATYPE_AUDIO, 1);

    // The far side offers calls from a thread of its own, as the control
    // socket does.
    std::atomic<int> refused = 0;
    // Offers go round-robin over the lines with caller numbers 1000 to 1299, pausing 1 ms on
    // offers 0, 16, 32 and so on. refused is atomic because it is written here and read on the
    // main thread.
    std::thread farSide([&] {
        for (int i = 0; i < Offered; ++i) {
            const QJsonObject reply = simSwitch->request({{"op", "offer"},
                                                          {"line", lines[i % lines.size()]->get_DialableAddress()},
                                                          {"callerNumber", QString::number(1000 + i)}});
            if (!reply.value("ok").toBool())
                ++refused;
            if (i % 16 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    const int expected = Offered + Offered / 10;
    // The main thread must run its event loop for the blocked hand-overs to complete; spinning
    // ends once 330 disconnects and 30 dial-outs are seen, or after 60 s.
    QVERIFY(spinUntil([&] { return disconnected >= expected && dialedOut == Offered / 10; }, 60000));
    QCOMPARE(disconnected, expected);
    farSide.join();
    QCOMPARE(refused.load(), 0);
    QCOMPARE(errors, 0);
    QCOMPARE(dialedOut, Offered / 10);
    QCOMPARE(sink->reentered, 0);
    QCOMPARE(sink->offThread, 0);

    // Notified calls are the 300 inbound ones and must show offering, connected, disconnected;
    // every other history is a dial-out and must show in progress, connected, disconnected.
    int inbound = 0;
    for (auto it = history.cbegin(); it != history.cend(); ++it) {
        if (notified.value(it.key())) {
            ++inbound;
            QCOMPARE(it.value(), (std::vector<CALL_STATE>{CS_OFFERING, CS_CONNECTED, CS_DISCONNECTED}));
        } else {
            QCOMPARE(it.value(), (std::vector<CALL_STATE>{CS_INPROGRESS, CS_CONNECTED, CS_DISCONNECTED}));
        }
    }
    QCOMPARE(inbound, Offered);
    for (const auto &line : lines)
        QVERIFY(line->get_Calls().empty());
    service.Shutdown();
}

void TestSwitchThreading::shutdownWhileAnEventWaitsForTheMainThread()
{
    auto simSwitch = std::make_shared<SimSwitch>(SwitchConfig::fromJson({{"controlSocket", false}}));
    auto service = std::make_shared<TapiService>(std::vector<std::shared_ptr<TapiProvider>>{simSwitch});
    service->Initialize();
    service->put_EventFilter(0x1FFFF);
    int handled = 0;
    auto sink = std::make_shared<BlockingSink>([&](TAPI_EVENT, const std::shared_ptr<IEventObject> &) { ++handled; });
    service->Advise(sink);

    // The switch's thread now waits for this thread, which does not run
    // its event loop until Shutdown has returned.
    simSwitch->addresses()[0]->put_MessageWaiting(true);
    // This thread sleeps instead of running its loop, so the first change's hand-over keeps the
    // switch's thread waiting, and the second change's event cannot be handed over yet.
    simSwitch->addresses()[1]->put_MessageWaiting(true);
    QThread::msleep(50);
    // Shutdown and reset happen with that hand-over still pending; the local sink pointer keeps
    // the sink alive, so the queued lambda still finds it.
    service->Shutdown();
    service.reset();

    // The waiting event is handled late; nothing follows it.
    QTRY_COMPARE(handled, 1);
    // After the late event, 100 ms more of event loop checks that the second change never reaches
    // the handler.
    QTest::qWait(100);
    QCOMPARE(handled, 1);
}

QTEST_GUILESS_MAIN(TestSwitchThreading)
#include "tst_switchthreading.moc"
