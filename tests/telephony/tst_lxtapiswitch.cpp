// The wrapper on the real simulated switch: hundreds of calls driven from
// inside the event handlers, which call straight back into the switch
// while its event thread waits for them.

#include "ITAddress.h"
#include "ITCallInfo.h"
#include "SimSwitch.h"
#include "TLxTAPI.h"
#include "TLxTapiCalls.h"
#include "TapiEvents.h"
#include "TapiService.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QTest>
#include <QThread>

namespace {

// Runs the event loop until done() holds; QTRY_* would sleep between
// polls, which dominates when every event is one round trip.
template<typename Done>
bool runUntil(Done done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.hasExpired(timeoutMs))
            return false;
        // Waits up to 50 ms for events, returning sooner when one arrives, so done() is checked
        // again after each batch.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

} // namespace

class LxTapiSwitchTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void callbacksDriveHundredsOfCallsWithoutDeadlock()
    {
        SwitchConfig config = SwitchConfig::defaults();
        // Answering without delay and without a control socket keeps every call inside this
        // process and as fast as the switch allows.
        config.answerDelayMs = 0;
        config.controlSocket = false;
        auto sim = std::make_shared<SimSwitch>(config);
        // The service's only provider is the simulated switch, so device 0 is one of its lines.
        TLxTAPI tapi([sim] { return std::make_shared<TapiService>(std::vector<std::shared_ptr<TapiProvider>>{sim}); });
        tapi.SetActive(true);
        TLxTapiDevice *device = tapi.Devices()->Items(0);
        const auto line = device->Addresses()->Items(0)->Address();

        TLxTapiCalls calls;
        int inboundDone = 0;
        int outboundDone = 0;
        int outboundPlaced = 0;
        constexpr int Inbound = 300;
        constexpr int Outbound = 100;
        QList<int> stateOrderErrors;

        // Tracks each newly notified call once; a state event can also add it first.
        tapi.OnCallNotify = [&](TLxTAPI *, const auto &, const std::shared_ptr<ITCallNotificationEvent> &event) {
            QCOMPARE(QThread::currentThread(), thread());
            const auto call = event->get_Call();
            if (calls.IndexOf(call) < 0)
                calls.Add()->SetCallInfo(call);
        };
        tapi.OnCallState = [&](TLxTAPI *, const std::shared_ptr<ITAddress> &address,
                               const std::shared_ptr<ITCallStateEvent> &event) {
            QCOMPARE(QThread::currentThread(), thread());
            const auto info = event->get_Call();
            // A state event may come before the call's notification, so an unknown call is added
            // here.
            int index = calls.IndexOf(info);
            if (index < 0) {
                calls.Add()->SetCallInfo(info);
                index = calls.Count() - 1;
            }
            TLxTapiCall *call = calls.Items(index);
            const auto control = call->GetBasicCallControl();
            switch (event->get_State()) {
            case CS_OFFERING:
                call->Inbound = true;
                // Answering leads to CS_CONNECTED, where the call is disconnected, and so to
                // CS_DISCONNECTED.
                control->Answer();   // back into the switch, inside the handler
                break;
            case CS_CONNECTED:
                control->Disconnect(DC_NORMAL);
                break;
            case CS_DISCONNECTED: {
                // A call still in CS_IDLE when it disconnects never recorded a state, which counts
                // as an order error.
                if (call->State == CS_IDLE)
                    stateOrderErrors.append(call->ID());
                const bool inbound = call->Inbound;
                (inbound ? inboundDone : outboundDone)++;
                calls.Delete(index);
                // Each finished inbound call places an outbound one, from the handler.
                if (outboundPlaced < Outbound && inbound) {
                    ++outboundPlaced;
                    // The number is "5551" with the count padded to three digits: the 7th outbound
                    // call dials "5551007".
                    const auto outbound = address->CreateCall(QStringLiteral("5551%1").arg(outboundPlaced, 3, 10, QLatin1Char('0')),
                                                              LINEADDRESSTYPE_PHONENUMBER, TAPIMEDIATYPE_AUDIO);
                    calls.Add()->SetCallControl(outbound);
                    // Setting the call info lets later state events for this call find it through
                    // IndexOf.
                    calls.Items(calls.Count() - 1)->SetCallInfo(std::dynamic_pointer_cast<ITCallInfo>(outbound));
                    outbound->Connect(false);
                }
                return;
            }
            default:
                break;
            }
            call->SetState(event->get_State());
        };
        tapi.MonitorDevice(device->PermanentDeviceID());

        for (int i = 0; i < Inbound; ++i) {
            // The switch has a limited number of trunks: keep within them.
            QVERIFY(runUntil([&] { return i - inboundDone + (outboundPlaced - outboundDone) < config.trunks / 2; }, 20000));
            const QJsonObject reply = sim->request({{QStringLiteral("op"), QStringLiteral("offer")},
                                                    {QStringLiteral("line"), line->get_DialableAddress()},
                                                    {QStringLiteral("callerNumber"), QStringLiteral("+1 416 555 %1").arg(i)},
                                                    {QStringLiteral("callerName"), QStringLiteral("Caller %1").arg(i)}});
            // An error in the switch's reply fails the test with that error text.
            QVERIFY2(!reply.contains(QStringLiteral("error")), qPrintable(reply.value(QStringLiteral("error")).toString()));
        }

        // Success needs all 300 inbound calls finished and exactly 100 outbound, one for each of
        // the first 100 finished inbound calls.
        QVERIFY(runUntil([&] { return inboundDone == Inbound && outboundDone == Outbound; }, 60000));
        QVERIFY(stateOrderErrors.isEmpty());
        // Every call was deleted on disconnect, so none remains tracked.
        QCOMPARE(calls.Count(), 0);
        tapi.SetActive(false);
    }
};

QTEST_GUILESS_MAIN(LxTapiSwitchTest)
#include "tst_lxtapiswitch.moc"
