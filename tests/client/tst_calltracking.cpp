// Call tracking through the main window on the real simulated switch: the
// rows of the call list, the call events and the call pops, in order.

#include "ClientEvents.h"
#include "FakeTapi.h"
#include "ILxCallEventHandler.h"
#include "ILxCallPopHost.h"
#include "ITCallInfo.h"
#include "SimSwitch.h"
#include "TLxCallList.h"
#include "TLxCallListModel.h"
#include "TLxCallTracker.h"
#include "TLxTapiCalls.h"
#include "TLxTelephone.h"
#include "TapiService.h"
#include "TdmLxXpTapi.h"
#include "TdmQelConfigCnt.h"
#include "TdmQelHelpRouter.h"
#include "TfrmQelClient.h"
#include "UserSettings.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace ClientEvents;

namespace {

// Records what reaches the call-event handler window and the pop host, in
// one sequence: "pop in 3", "event 1 3" (kind, call id).
class Recorder : public QObject, public ILxCallEventHandler, public ILxCallPopHost
{
public:
    // Returning false, as the delayed-pop tests do, keeps call events out of the log, so only pops
    // are recorded there; the value is the same for every event kind.
    bool IsEventEnabled(int) const override { return enabled; }
    // The tracker posts its call events to this object, so they arrive through event() below.
    QObject *EventWindow() override { return this; }
    void RunInboundPop(int callId) override { log.append(QStringLiteral("pop in %1").arg(callId)); }
    void RunOutboundPop(int callId) override { log.append(QStringLiteral("pop out %1").arg(callId)); }
    void RunMacro(int macroId, int callId) override { log.append(QStringLiteral("macro %1 %2").arg(macroId).arg(callId)); }

    // Only WM_CALL_EVENT is logged and consumed by returning true; every other event goes to
    // QObject::event so ordinary Qt events on this object still work.
    bool event(QEvent *event) override
    {
        if (event->type() != WM_CALL_EVENT)
            return QObject::event(event);
        // The static_cast relies on every WM_CALL_EVENT event being a CallEvent.
        const auto *call = static_cast<CallEvent *>(event);
        // The entry is "event <kind> <call id>", e.g. "event 4 0" for the offer of the first call
        // in a fresh fixture.
        log.append(QStringLiteral("event %1 %2").arg(call->kind()).arg(call->record().CallID));
        // The whole record is kept so a test can check fields the log line leaves out, such as the
        // caller name.
        records.append(call->record());
        return true;
    }

    bool enabled = true;
    // Events and pops share this one list, so a test can check their relative order.
    QStringList log;
    QList<TWhcCallRec> records;
};

// Builds the real main window on a simulated switch, with the recorder as both the call-event
// handler and the pop host.
struct Fixture
{
    std::shared_ptr<SimSwitch> sim;
    TdmQelConfigCnt settings{QStringLiteral("QEL Halcyte")};
    TdmQelHelpRouter help;
    std::unique_ptr<TdmLxXpTapi> telephony;
    std::unique_ptr<TfrmQelClient> window;
    Recorder recorder;

    explicit Fixture(int answerDelayMs = -1)
    {
        // Settings are cleared before anything reads them, so values stored by an earlier test do
        // not change this one.
        clearUserSettings();
        SwitchConfig config = SwitchConfig::defaults();
        // The given delay goes to the switch unchanged; every test here constructs the fixture
        // without an argument.
        config.answerDelayMs = answerDelayMs;
        // The tests talk to the switch only through sim->request.
        config.controlSocket = false;
        sim = std::make_shared<SimSwitch>(config);
        // The factory captures this and wraps the one simulated switch as the only provider, so
        // sim must exist before the lambda runs.
        telephony = std::make_unique<TdmLxXpTapi>(
            [this] { return std::make_shared<TapiService>(std::vector<std::shared_ptr<TapiProvider>>{sim}); });
        // The device id is stored before StartClient, which monitors the device the settings name.
        settings.SetCurrentDeviceId(65537);
        window = std::make_unique<TfrmQelClient>(telephony.get(), &settings, &help, nullptr);
        window->SetCallEventHandler(&recorder);
        window->SetCallPopHost(&recorder);
        // The client is started last, after both handlers are set, so the first call's events and
        // pops already reach the recorder.
        window->StartClient();
    }

    // A refusal only logs a warning and does not fail the test; the reply is returned either way
    // so callers can read its fields.
    QJsonObject request(QJsonObject request)
    {
        const QJsonObject reply = sim->request(request);
        if (!reply.value("ok").toBool())
            qWarning("switch refused: %s", qPrintable(reply.value("error").toString()));
        return reply;
    }

    // Asks the switch to ring a line and returns the switch's own call number from "call", or 0
    // when the reply has none.
    int offer(const QString &line, const QString &number = QStringLiteral("4165550123"),
              const QString &name = QStringLiteral("ACME Corp"))
    {
        return request({{"op", "offer"}, {"line", line}, {"callerNumber", number}, {"callerName", name}})
            .value("call").toInt();
    }

    TLxTapiCalls *calls() const { return window->CallList()->Calls(); }
    // Row index into the window's call list; there is no bounds check here, so callers first wait
    // for the row count.
    TLxTapiCall *row(int index) const { return calls()->Items(index); }

    // The switch's own call on a line, as the list holds it.
    std::shared_ptr<ITBasicCallControl> control(int row) const { return this->row(row)->GetBasicCallControl(); }

    // Reads a cell's DisplayRole text, the same text the call list shows the user.
    QString field(int row, TLxCallListModel::Field field) const
    {
        const auto *model = window->CallList()->Model();
        return model->data(model->index(row, field), Qt::DisplayRole).toString();
    }
};

} // namespace

class CallTrackingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void inboundCallFromOfferToHangUp()
    {
        Fixture f;
        f.settings.SetAutoPopIn(true);   // pops when answered
        f.offer("201");
        // Call state reaches the window asynchronously, so QTRY_ polls until the row appears.
        QTRY_COMPARE(f.calls()->Count(), 1);
        QTRY_COMPARE(f.field(0, TLxCallListModel::fldCilDirection), QStringLiteral("Inbound"));
        QCOMPARE(f.field(0, TLxCallListModel::fldCallStateDesc), QStringLiteral("Offering"));
        QCOMPARE(f.field(0, TLxCallListModel::fldRemoteNumber), QStringLiteral("4165550123"));
        QCOMPARE(f.field(0, TLxCallListModel::fldRemoteName), QStringLiteral("ACME Corp"));
        QCOMPARE(f.field(0, TLxCallListModel::fldAppearance), QStringLiteral("201"));
        // The first call to arrive becomes the selected row without any user action.
        QCOMPARE(f.window->CallList()->SelectedCallIndex(), 0);
        // The id is read now because the row is removed at hang-up and the expected log needs it.
        const int id = f.row(0)->ID();

        f.control(0)->Answer();
        QTRY_COMPARE(f.field(0, TLxCallListModel::fldCallStateDesc), QStringLiteral("Connected"));
        f.control(0)->Hold(true);
        QTRY_COMPARE(f.field(0, TLxCallListModel::fldCallStateDesc), QStringLiteral("On Hold"));
        QTRY_COMPARE(f.row(0)->State, int(CS_HOLD));
        // Staying on hold for a short while makes the hold time measurable, which the HoldTime > 0
        // check after unhold relies on.
        QTest::qWait(20);
        f.control(0)->Hold(false);
        QTRY_COMPARE(f.row(0)->State, int(CS_CONNECTED));
        QVERIFY(f.row(0)->HoldTime > 0);
        f.control(0)->Disconnect(DC_NORMAL);
        QTRY_COMPARE(f.calls()->Count(), 0);
        // With the list empty, no row is selected and the index is -1.
        QCOMPARE(f.window->CallList()->SelectedCallIndex(), -1);

        // The actions run as offer, answer, hold, unhold, hang-up, giving event kinds 4, 1, 3, 6,
        // 2 in that order; the inbound pop sits between the offer's event and the answer's event.
        QTRY_COMPARE(f.recorder.log, (QStringList{QStringLiteral("event 4 %1").arg(id), QStringLiteral("pop in %1").arg(id),
                                                  QStringLiteral("event 1 %1").arg(id), QStringLiteral("event 3 %1").arg(id),
                                                  QStringLiteral("event 6 %1").arg(id), QStringLiteral("event 2 %1").arg(id)}));
        // The first record is the offer's, and it already carries the caller name.
        QCOMPARE(f.recorder.records.first().CallerIdName, QStringLiteral("ACME Corp"));
    }

    // Each row gives the log expected after offer, answer and hang-up, with the ids stripped;
    // "off" shows that with autoPopIn false there is no pop even though onAnswer is true.
    void inboundPopsFollowTheSettings_data()
    {
        QTest::addColumn<bool>("autoPopIn");
        QTest::addColumn<bool>("onAnswer");
        QTest::addColumn<bool>("offer");
        QTest::addColumn<QStringList>("expected");   // after offer, answer, hang-up
        QTest::newRow("off") << false << true << false << QStringList{"event 4", "event 1", "event 2"};
        QTest::newRow("on answer") << true << true << false << QStringList{"event 4", "pop in", "event 1", "event 2"};
        // With offer mode the pop comes even before the offer's call event.
        QTest::newRow("at offer") << true << false << true << QStringList{"pop in", "event 4", "event 1", "event 2"};
    }

    void inboundPopsFollowTheSettings()
    {
        QFETCH(bool, autoPopIn);
        QFETCH(bool, onAnswer);
        QFETCH(bool, offer);
        QFETCH(QStringList, expected);
        Fixture f;
        f.settings.SetAutoPopIn(autoPopIn);
        f.settings.SetAutoPopOnAnswer(onAnswer);
        f.settings.SetAutoPopOffer(offer);
        f.offer("201");
        QTRY_COMPARE(f.calls()->Count(), 1);
        // The first call in a fresh fixture has id 0; waiting for its offer event before answering
        // keeps the order of log entries fixed.
        QTRY_VERIFY(f.recorder.log.contains(QStringLiteral("event 4 0")));
        f.control(0)->Answer();
        QTRY_VERIFY(f.recorder.log.contains(QStringLiteral("event 1 0")));
        f.control(0)->Disconnect(DC_NORMAL);
        QTRY_COMPARE(f.calls()->Count(), 0);
        // Waiting for the full count first means the comparison below runs on a finished log.
        QTRY_COMPARE(f.recorder.log.size(), expected.size());
        QStringList withoutIds;
        for (const QString &entry : std::as_const(f.recorder.log))
            withoutIds.append(entry.section(QLatin1Char(' '), 0, -2));
        QCOMPARE(withoutIds, expected);
    }

    // Delayed offer pop: fires once, after the delay, even though the call
    // was answered meanwhile and the settings changed.
    void delayedOfferPopFiresOnce()
    {
        Fixture f;
        f.settings.SetAutoPopIn(true);
        f.settings.SetAutoPopOnAnswer(false);
        f.settings.SetAutoPopOffer(false);
        // A delay is set while offer mode is off; the pending check below shows the offer pop is
        // armed anyway.
        f.settings.SetAutoPopOfferDelay(1);
        // Events are switched off so the log holds pops only.
        f.recorder.enabled = false;
        f.offer("201");
        QTRY_COMPARE(f.calls()->Count(), 1);
        // Checked for the first call before answering, so the answer happens while the pop is
        // still waiting.
        QTRY_VERIFY(f.window->CallTracker()->OfferPopPending(0));
        f.control(0)->Answer();
        f.settings.SetAutoPopOffer(true);   // changing the mode does not re-arm or cancel
        QTRY_COMPARE(f.field(0, TLxCallListModel::fldCallStateDesc), QStringLiteral("Connected"));
        // Connected but not yet popped: answering neither fires nor cancels the waiting pop.
        QVERIFY(f.recorder.log.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(f.recorder.log, QStringList{"pop in 0"}, 3000);
        // Waiting further shows that no second pop follows the first.
        QTest::qWait(1200);
        QCOMPARE(f.recorder.log, QStringList{"pop in 0"});
    }

    void callThatEndsBeforeItsDelayPopsNothing()
    {
        Fixture f;
        f.settings.SetAutoPopIn(true);
        f.settings.SetAutoPopOnAnswer(false);
        f.settings.SetAutoPopOfferDelay(1);
        f.recorder.enabled = false;
        // The switch's own call number is kept so the switch can end the call itself, as a far end
        // hanging up would.
        const int call = f.offer("201");
        QTRY_COMPARE(f.calls()->Count(), 1);
        f.request({{"op", "hangup"}, {"call", call}});
        QTRY_COMPARE(f.calls()->Count(), 0);
        // This waits past the delay: a pop pending for a call whose row has gone must be dropped,
        // not fired.
        QTest::qWait(1300);
        QVERIFY(f.recorder.log.isEmpty());
    }

    void outboundCallDialedHere()
    {
        Fixture f;
        f.settings.SetAutoPopOut(true);
        // The switch address behind the telephone's current line, on which the call is placed.
        const auto line = f.window->Telephone()->GetCurrentAddress()->Address();
        const auto control = line->CreateCall(QStringLiteral("4165550199"), LINEADDRESSTYPE_PHONENUMBER, TAPIMEDIATYPE_AUDIO);
        // dynamic_pointer_cast yields nullptr if the call control does not also implement
        // ITCallInfo.
        const auto info = std::dynamic_pointer_cast<ITCallInfo>(control);
        // The row is added before Connect so the state events of the new call find it.
        f.window->CallList()->AddCall(info, control, QStringLiteral("4165550199"));
        control->Connect(false);
        QTRY_COMPARE(f.field(0, TLxCallListModel::fldCallStateDesc), QStringLiteral("In Progress"));
        QCOMPARE(f.field(0, TLxCallListModel::fldCilDirection), QStringLiteral("Outbound"));
        // Takes the switch number of the first listed call; this fixture has only the one call
        // just dialed.
        const int call = f.request({{"op", "list"}}).value("calls").toArray().at(0).toObject().value("call").toInt();
        // Answering on the switch side stands for the far end picking up.
        f.request({{"op", "answer"}, {"call", call}});
        QTRY_COMPARE(f.field(0, TLxCallListModel::fldCallStateDesc), QStringLiteral("Connected"));
        // Kind 5 is logged when the call starts; the outbound pop comes before the connect event,
        // kind 1.
        QTRY_COMPARE(f.recorder.log, (QStringList{"event 5 0", "pop out 0", "event 1 0"}));
        control->Disconnect(DC_NORMAL);
        QTRY_COMPARE(f.calls()->Count(), 0);
    }

    void twoCallsTwoRowsAndTheCurrentRowFollows()
    {
        Fixture f;
        f.offer("201", "100", "First");
        f.offer("202", "200", "Second");
        QTRY_COMPARE(f.calls()->Count(), 2);
        // Both rows are flagged inbound only once their offers are processed, so this waits rather
        // than checks once.
        QTRY_VERIFY(f.row(0)->Inbound && f.row(1)->Inbound);
        QCOMPARE(f.window->CallList()->SelectedCallIndex(), 0);
        // Ids run from 0 in call order, so id 1 is the second offer; selecting it moves the
        // current row to that call.
        QVERIFY(f.window->CallList()->SelectCallId(1));
        QCOMPARE(f.field(f.window->CallList()->SelectedCallIndex(), TLxCallListModel::fldRemoteName),
                 QStringLiteral("Second"));
        // An id no row has returns false.
        QVERIFY(!f.window->CallList()->SelectCallId(42));
    }

    // A call blind-transferred to another monitored line keeps the same
    // trunk; it must ring in a row of its own while the first one ends.
    void transferredCallKeepsItsOwnRow()
    {
        Fixture f;
        f.offer("201");
        QTRY_COMPARE(f.calls()->Count(), 1);
        f.control(0)->Answer();
        QTRY_COMPARE(f.field(0, TLxCallListModel::fldCallStateDesc), QStringLiteral("Connected"));
        f.control(0)->BlindTransfer(QStringLiteral("202"));
        // The count stays 1 while the old row ends and the new one rings, so the wait below is on
        // the line shown.
        QTRY_COMPARE(f.calls()->Count(), 1);
        QTRY_COMPARE(f.field(0, TLxCallListModel::fldAppearance), QStringLiteral("202"));
        // The row at index 0 is now the transferred call, ringing on 202 rather than connected.
        QCOMPARE(f.field(0, TLxCallListModel::fldCallStateDesc), QStringLiteral("Offering"));
    }

    void messageWaitingFollowsTheLine()
    {
        Fixture f;
        QVERIFY(!f.window->Get_MWI());
        // Lamp changes reach the window asynchronously, so each change is waited for.
        f.request({{"op", "mwi"}, {"line", "202"}, {"on", true}});
        QTRY_VERIFY(f.window->Get_MWI());
        f.request({{"op", "mwi"}, {"line", "202"}, {"on", false}});
        QTRY_VERIFY(!f.window->Get_MWI());
    }

    void callBuffersOfTheCurrentCall()
    {
        Fixture f;
        // Without a current call the buffer reads as a null QVariant.
        QVERIFY(f.window->GetCallBuffer(CIB_USERUSERINFO).isNull());   // no current call
        // Non-ASCII text checks that the buffer survives the round trip through the switch
        // unchanged.
        f.request({{"op", "offer"}, {"line", "201"}, {"buffers", QJsonObject{{"userUserInfo", "Kundennr. 42 – Ärger"}}}});
        QTRY_COMPARE(f.calls()->Count(), 1);
        QCOMPARE(f.window->GetCallBuffer(CIB_USERUSERINFO).toString(), QStringLiteral("Kundennr. 42 – Ärger"));
        // The value written here is what the next read returns for the current call.
        f.window->SetCallBuffer(CIB_USERUSERINFO, QStringLiteral("Rückruf"));
        QCOMPARE(f.window->GetCallBuffer(CIB_USERUSERINFO).toString(), QStringLiteral("Rückruf"));
    }
};

// Tracking rules that need calls the switch does not make: run on fake
// calls fed straight to the tracker.
class CallTrackingRulesTest : public QObject
{
    Q_OBJECT

    struct Rig
    {
        TdmQelConfigCnt settings{QStringLiteral("QEL Halcyte")};
        TLxCallList list;
        Recorder recorder;
        // Members initialise in declaration order, so list, settings and recorder exist before the
        // tracker takes their addresses.
        TLxCallTracker tracker{&list, &settings, &recorder};
        Rig()
        {
            clearUserSettings();
            settings.SetAutoPopIn(true);
            settings.SetAutoPopOut(true);
            // The event handler is set as well, so call events reach the recorder along with pops.
            tracker.SetCallEventHandler(&recorder);
        }
        // Stores the new state on the fake call first, so anything the tracker reads from the call
        // during OnCallState agrees with the event.
        void state(const std::shared_ptr<Fake::Call> &call, CALL_STATE state)
        {
            call->state = state;
            // The tracker is called directly and at once; events it posts only arrive after
            // processEvents.
            tracker.OnCallState(std::make_shared<Fake::CallStateEvent>(call, state));
        }
    };

    // Makes a fake call on a line, with the trunk stored under CIL_TRUNK, which the duplicate
    // check in the list uses.
    static std::shared_ptr<Fake::Call> call(const std::shared_ptr<ITAddress> &address, int trunk)
    {
        auto call = std::make_shared<Fake::Call>();
        call->address = address;
        call->longs[CIL_TRUNK] = trunk;
        return call;
    }

private Q_SLOTS:
    void callFirstSeenConnectedAndNotInboundGetsNothing()
    {
        Rig rig;
        auto line = std::make_shared<Fake::Address>(1, 0);
        auto first = call(line, 0);
        // The row exists before the state event, but the call never passed through offering.
        rig.list.AddCall(first, nullptr, {});
        rig.state(first, CS_CONNECTED);
        // Posted call events are flushed first, so the empty log is not just events still in the
        // queue.
        QCoreApplication::processEvents();
        QVERIFY(rig.recorder.log.isEmpty());
        QCOMPARE(rig.list.Calls()->Count(), 1);
    }

    // Rows count as one call when they are the same object, or have the same nonzero trunk on the
    // same line; a trunk on another line or a zero trunk always gets a row of its own.
    void sameCallReportedTwiceMakesOneRow()
    {
        Rig rig;
        auto line = std::make_shared<Fake::Address>(1, 0);
        auto other = std::make_shared<Fake::Address>(1, 1);
        auto first = call(line, 5);
        rig.list.AddCall(first, nullptr, {});
        rig.list.AddCall(first, nullptr, {});
        rig.list.AddCall(call(line, 5), nullptr, {});   // a new object on the same trunk
        QCOMPARE(rig.list.Calls()->Count(), 1);
        rig.list.AddCall(call(other, 5), nullptr, {});  // the same trunk on another line
        rig.list.AddCall(call(line, 0), nullptr, {});   // no trunk: never the same
        // Three rows: the trunk-5 call on the first line, the trunk-5 call on the other line, and
        // the trunk-0 call.
        QCOMPARE(rig.list.Calls()->Count(), 3);
        // The model's rows follow the call collection one for one.
        QCOMPARE(rig.list.Model()->rowCount(), 3);
    }

    void stateEventsOfUnknownCallsChangeNothing()
    {
        Rig rig;
        auto stranger = call(std::make_shared<Fake::Address>(1, 0), 0);
        // Neither offering nor disconnect creates a row for a call the list never had.
        rig.state(stranger, CS_OFFERING);
        rig.state(stranger, CS_DISCONNECTED);
        QCoreApplication::processEvents();
        QVERIFY(rig.recorder.log.isEmpty());
        QCOMPARE(rig.list.Calls()->Count(), 0);
    }

    // Call ids are 32-bit: after 65,536 calls the next id does not wrap
    // onto an earlier call's.
    void callIdsDoNotWrap()
    {
        Rig rig;
        auto line = std::make_shared<Fake::Address>(1, 0);
        // Ids 0 through 65536 are used and freed here, so the next call gets 65537; a 16-bit id
        // would have wrapped to 1.
        for (int i = 0; i < 65537; ++i) {
            auto next = call(line, 0);
            rig.list.AddCall(next, nullptr, {});
            rig.list.RemoveCall(next);
        }
        rig.list.AddCall(call(line, 0), nullptr, {});
        const auto *model = rig.list.Model();
        // EditRole gives the raw id number rather than display text.
        QCOMPARE(model->data(model->index(0, TLxCallListModel::fldCallId), Qt::EditRole).toInt(), 65537);
    }
};

int main(int argc, char **argv)
{
    // A QApplication rather than QCoreApplication, because the tests create widgets.
    QApplication app(argc, argv);
    // Each test object runs in its own scope and is destroyed before the next starts; OR-ing the
    // statuses makes any failure give a nonzero exit.
    int status = 0;
    {
        CallTrackingTest test;
        status |= QTest::qExec(&test, argc, argv);
    }
    {
        CallTrackingRulesTest test;
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "tst_calltracking.moc"
