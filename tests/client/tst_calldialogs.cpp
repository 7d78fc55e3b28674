// The transfer, conference and account-code dialogs, run by the real main
// window on the simulated switch, with the far side driven through the
// switch's requests.

#include "ITCallInfo.h"
#include "RecordingPresenter.h"
#include "SimSwitch.h"
#include "TLxCallList.h"
#include "TLxTapiCalls.h"
#include "TapiService.h"
#include "TdmLxXpTapi.h"
#include "TdmQelConfigCnt.h"
#include "TdmQelHelpRouter.h"
#include "TfrmLxCallAcctCode.h"
#include "TfrmLxDoTrnsfrConf.h"
#include "TfrmLxEstConf.h"
#include "TfrmQelClient.h"
#include "UserSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>

namespace {

// The whole text the conference dialog's error box must carry when the switch refuses a party;
// refusingPartyIsReportedAndNotAdded compares it in full, so it must match character for
// character.
const QString Rejected = QStringLiteral("Conference-In telephone number was rejected by Telephone Service Provider");

// One per test: a simulated switch, the telephony layer over it and a started main window. Members
// are destroyed in reverse order, so the window goes before the telephony, settings and help it
// was handed raw pointers to, and the switch goes last.
struct Fixture
{
    // Shared because the telephony's service factory puts it into its provider list, while the
    // tests keep sending it requests directly.
    std::shared_ptr<SimSwitch> sim;
    TdmQelConfigCnt settings{QStringLiteral("QEL Halcyte")};
    TdmQelHelpRouter help;
    // Built from a factory lambda that captures this and reads sim only when called, so sim must
    // already be set when the telephony first asks for its service.
    std::unique_ptr<TdmLxXpTapi> telephony;
    std::unique_ptr<TfrmQelClient> window;
    // Tests read the message boxes it recorded from boxes.boxes and preset the replies it gives
    // through boxes.answers.
    RecordingPresenter boxes;

    // Outside numbers answer only when told to, unless config says otherwise.
    explicit Fixture(QJsonObject config = {})
    {
        // Clears stored user settings first, so every test starts from the same state whatever an
        // earlier test saved.
        clearUserSettings();
        // An explicit answerDelayMs, such as the 10 the conference tests pass, is kept as given;
        // only a missing one becomes -1.
        if (!config.contains(QLatin1String("answerDelayMs")))
            config.insert(QStringLiteral("answerDelayMs"), -1);
        // Forced off for every fixture, whatever the config passed in says.
        config.insert(QStringLiteral("controlSocket"), false);
        sim = std::make_shared<SimSwitch>(SwitchConfig::fromJson(config));
        telephony = std::make_unique<TdmLxXpTapi>(
            [this] { return std::make_shared<TapiService>(std::vector<std::shared_ptr<TapiProvider>>{sim}); });
        settings.SetCurrentDeviceId(65537);
        window = std::make_unique<TfrmQelClient>(telephony.get(), &settings, &help, nullptr);
        // Started only once settings, help and telephony are all in place.
        window->StartClient();
    }

    // A refused request is logged with qWarning but its reply is still returned, so the test goes
    // on and fails at its own check instead.
    QJsonObject request(const QJsonObject &request)
    {
        const QJsonObject reply = sim->request(request);
        if (!reply.value("ok").toBool())
            qWarning("switch refused: %s", qPrintable(reply.value("error").toString()));
        return reply;
    }

    QJsonArray switchCalls() { return request({{"op", "list"}}).value("calls").toArray(); }

    // The switch's call placed with that dial string; empty when none is under way.
    QJsonObject dialed(const QString &number)
    {
        // Scans the switch's current calls and takes the first one with that dial string; tests
        // check isEmpty on the result to prove the call has left the switch.
        for (const QJsonValue &call : switchCalls()) {
            if (call.toObject().value("dialed").toString() == number)
                return call.toObject();
        }
        return {};
    }

    TLxTapiCalls *calls() const { return window->CallList()->Calls(); }

    // An outside caller on line 201, answered; answers its list id and sets
    // farCall to the switch's call.
    int answeredCall(int *farCall = nullptr)
    {
        // The switch answers the id of its own call, which tests later use to hang the caller up
        // from the far side.
        const int far = request({{"op", "offer"}, {"line", "201"}, {"callerNumber", "4165550123"}}).value("call").toInt();
        if (farCall)
            *farCall = far;
        // Waits up to qWaitFor's default timeout for the offer to reach the call list; on timeout
        // the function answers -1 instead of a list id.
        if (!QTest::qWaitFor([&] { return calls()->Count() == 1; }))
            return -1;
        // Index 0 is the offered call because the list was just seen to hold exactly one.
        TLxTapiCall *call = calls()->Items(0);
        call->GetBasicCallControl()->Answer();
        const int id = call->ID();
        // The call is looked up again on each poll and checked for null before State is read,
        // since it may leave the list while the wait runs.
        const bool connected = QTest::qWaitFor([&] {
            return calls()->FindItemID(id) && calls()->FindItemID(id)->State == CS_CONNECTED;
        });
        return connected ? id : -1;
    }

    CALL_STATE state(int callId) const
    {
        const TLxTapiCall *call = calls()->FindItemID(callId);
        // A call no longer on the list reads as CS_DISCONNECTED, so QTRY_COMPARE on state() stays
        // valid across a hang-up.
        return call ? call->CallInfo()->get_CallState() : CS_DISCONNECTED;
    }

    // Runs the transfer dialog for the call; body drives it while it is
    // open, and a dialog body leaves open is closed. Answers the result.
    int runTransfer(int callId, const std::function<void(TfrmLxDoTrnsfrConf *)> &body)
    {
        // Queued before Execute, the zero-delay timer fires inside the dialog's modal loop, when
        // the dialog is the active modal widget. The by-reference capture holds because Execute
        // does not return until the dialog closes.
        QTimer::singleShot(0, [&] {
            // The QPointer turns null if body's actions delete the dialog, so the visibility check
            // after body does not touch a freed widget.
            QPointer dialog = qobject_cast<TfrmLxDoTrnsfrConf *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            body(dialog);
            // Rejecting a dialog body left open ends Execute, so a body that fails a QVERIFY early
            // cannot leave the test hanging.
            if (dialog && dialog->isVisible())
                dialog->reject();
        });
        return TfrmLxDoTrnsfrConf::Execute(window.get(), callId);
    }
};

// Fails the whole run with qFatal when no widget of that name and type exists, so a renamed widget
// stops the test at once instead of crashing on a null pointer.
template<typename T = QPushButton>
T *child(QWidget *dialog, const char *name)
{
    T *widget = dialog->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no %s", name);
    return widget;
}

void click(QWidget *dialog, const char *button)
{
    QTest::mouseClick(child(dialog, button), Qt::LeftButton);
}

// Which of the buttons are enabled, in the order given: "JR-" for Join and
// Remove but not Hangup.
QString enabled(QWidget *dialog, std::initializer_list<const char *> buttons)
{
    QString states;
    for (const char *name : buttons)
        states += child(dialog, name)->isEnabled() ? QChar::fromLatin1(name[3]) : QLatin1Char('-');
    return states;
}

QString partyButtons(QWidget *dialog)
{
    // The letters read Join, Remove, Hangup: "J-H" means a party can be joined or hung up but not
    // removed.
    return enabled(dialog, {"btnJoin", "btnRemove", "btnHangup"});
}

// A user slow to answer a box: while it is up, the far side acts and the
// client takes its telephony events. Answers every box with answer.
class SlowUser final : public MessagePresenter
{
public:
    // Installs itself as the global presenter and restores the previous one on destruction. While
    // a SlowUser lives, boxes go to it and not to the fixture's recorder, so f.boxes stays
    // unchanged.
    SlowUser() : m_previous(instance()) { setInstance(this); }
    ~SlowUser() override { setInstance(m_previous); }

    Answer present(const QString &, const QString &, Icon, Buttons) override
    {
        ++shown;
        // std::exchange empties whileOpen before calling it, so each assigned action runs once,
        // and a box raised from inside the action does not run it again.
        if (whileOpen)
            std::exchange(whileOpen, nullptr)();
        return answer;
    }

    std::function<void()> whileOpen;
    Answer answer = Answer::Yes;
    // Counts every box presented, across all dialogs, for as long as the object lives.
    int shown = 0;

private:
    MessagePresenter *m_previous;
};

bool samePicture(const QIcon &a, const QIcon &b)
{
    // QIcon has no equality, so both icons are rendered at 16 pixels and their images compared.
    return a.pixmap(16).toImage() == b.pixmap(16).toImage();
}

} // namespace

class CallDialogsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void blindTransferClosesAtOnce()
    {
        Fixture f;
        const int id = f.answeredCall();
        const int result = f.runTransfer(id, [&](TfrmLxDoTrnsfrConf *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Call Transfer"));
            QCOMPARE(child<QLineEdit>(dialog, "edtPrimaryCall")->text(), QStringLiteral("4165550123"));
            QCOMPARE(enabled(dialog, {"btnTransfer", "btnDisconnect"}), QStringLiteral("--"));
            auto *blind = child<QCheckBox>(dialog, "chkBlindTransfer");
            QVERIFY(blind->isEnabled());
            // With the transfer field still empty, Dial does nothing and the dialog stays open.
            click(dialog, "btnDial");   // nothing to dial yet
            QVERIFY(dialog->isVisible());
            blind->setChecked(true);
            QTest::keyClicks(child<QLineEdit>(dialog, "edtTransferTo"), "202");
            click(dialog, "btnDial");
            // A blind transfer needs no consultation call, so the dialog closes as soon as Dial is
            // pressed.
            QVERIFY(!dialog->isVisible());
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(f.boxes.boxes.isEmpty());
        // The caller now rings line 202.
        QTRY_COMPARE(f.switchCalls().size(), 1);
        QCOMPARE(f.switchCalls()[0].toObject().value("line").toString(), QStringLiteral("202"));
        QCOMPARE(f.switchCalls()[0].toObject().value("outside").toString(), QStringLiteral("4165550123"));
    }

    void blindTransferOnlyWhereTheLineHasIt()
    {
        Fixture f({{"devices", QJsonArray{QJsonObject{{"lines", QJsonArray{
                       QJsonObject{{"dialableAddress", "201"}, {"callFeatures", QJsonArray{"all", "-BLINDTRANSFER"}}},
                       QJsonObject{{"dialableAddress", "202"}}}}}}}});
        const int id = f.answeredCall();
        // QVERIFY inside the body returns only from the lambda, so ran proves the dialog actually
        // opened and the body was reached.
        bool ran = false;
        f.runTransfer(id, [&](TfrmLxDoTrnsfrConf *dialog) {
            ran = true;
            QVERIFY(!child<QCheckBox>(dialog, "chkBlindTransfer")->isEnabled());
        });
        QVERIFY(ran);
        // An id that is not on the call list gives Rejected straight away, without a dialog to
        // drive.
        QCOMPARE(TfrmLxDoTrnsfrConf::Execute(f.window.get(), id + 100), int(QDialog::Rejected));
    }

    void consultationTransferCompletes()
    {
        Fixture f;
        const int id = f.answeredCall();
        const int result = f.runTransfer(id, [&](TfrmLxDoTrnsfrConf *dialog) {
            QTest::keyClicks(child<QLineEdit>(dialog, "edtTransferTo"), "5550199");
            click(dialog, "btnDial");
            // Once the consultation is dialed, the number field locks and both Transfer and
            // Disconnect become available.
            QVERIFY(!child<QLineEdit>(dialog, "edtTransferTo")->isEnabled());
            QCOMPARE(enabled(dialog, {"btnTransfer", "btnDisconnect"}), QStringLiteral("TD"));
            const QJsonObject consulted = f.dialed("5550199");
            // The switch links the consultation call to the caller's call, the only other call it
            // holds.
            QCOMPARE(consulted.value("relatedCall").toInt(), f.switchCalls()[0].toObject().value("call").toInt());
            QTRY_COMPARE(f.state(id), CS_HOLD);
            // The fixture's answer delay of -1 means the consulted party answers only on this
            // explicit request.
            f.request({{"op", "answer"}, {"call", consulted.value("call")}});
            click(dialog, "btnTransfer");
            QVERIFY(!dialog->isVisible());
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(f.boxes.boxes.isEmpty());
        // The two outside parties talk to each other, off the switch.
        QTRY_VERIFY(f.switchCalls().isEmpty());
        QTRY_COMPARE(f.calls()->Count(), 0);
    }

    void consultationIsAbandoned()
    {
        Fixture f;
        const int id = f.answeredCall();
        const int result = f.runTransfer(id, [&](TfrmLxDoTrnsfrConf *dialog) {
            auto *transferTo = child<QLineEdit>(dialog, "edtTransferTo");
            QTest::keyClicks(transferTo, "5550199");
            click(dialog, "btnDial");
            QVERIFY(!f.dialed("5550199").isEmpty());
            // Disconnect hangs up the consultation on the switch and returns the dialog to its
            // empty starting state.
            click(dialog, "btnDisconnect");
            QVERIFY(f.dialed("5550199").isEmpty());
            QVERIFY(transferTo->isEnabled());
            QVERIFY(transferTo->text().isEmpty());
            QCOMPARE(enabled(dialog, {"btnTransfer", "btnDisconnect"}), QStringLiteral("--"));
            click(dialog, "btnClose");
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(f.boxes.boxes.isEmpty());
        QCOMPARE(f.calls()->Count(), 1);
        // Closing after an abandoned consultation leaves the caller on the list, still on hold.
        QTRY_COMPARE(f.state(id), CS_HOLD);
    }

    // A consultation that can no longer be completed or hung up is reported,
    // and the dialog is ready for another number rather than stuck.
    void failedConsultationResetsTheDialog_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("farEnd");   // what happens at the far side first
        QTest::addColumn<QString>("button");
        // 5550100 is the fixture's busy number; an empty farEnd means nothing happens at the far
        // side before the button is pressed.
        QTest::newRow("busy party, Transfer") << "5550100" << "" << "btnTransfer";
        QTest::newRow("busy party, Disconnect") << "5550100" << "" << "btnDisconnect";
        QTest::newRow("party hung up, Disconnect") << "5550199" << "hangup party" << "btnDisconnect";
        QTest::newRow("caller hung up, Transfer") << "5550199" << "hangup caller" << "btnTransfer";
    }

    void failedConsultationResetsTheDialog()
    {
        QFETCH(QString, number);
        QFETCH(QString, farEnd);
        QFETCH(QString, button);
        Fixture f({{"busyNumbers", QJsonArray{"5550100"}}});
        int caller = 0;
        const int id = f.answeredCall(&caller);
        f.runTransfer(id, [&](TfrmLxDoTrnsfrConf *dialog) {
            auto *transferTo = child<QLineEdit>(dialog, "edtTransferTo");
            QTest::keyClicks(transferTo, number);
            click(dialog, "btnDial");
            // Read right after Dial, while the consultation call is still on the switch, so the
            // hang-up request below has an id to act on.
            const int party = f.dialed(number).value("call").toInt();
            if (farEnd == QLatin1String("hangup party"))
                f.request({{"op", "hangup"}, {"call", party}});
            else if (farEnd == QLatin1String("hangup caller"))
                f.request({{"op", "hangup"}, {"call", caller}});
            // Passes once the switch drops the link to the caller's call or drops the consultation
            // call altogether, since dialed() then answers an empty object.
            QTRY_VERIFY(f.dialed(number).value("relatedCall").isUndefined());

            click(dialog, qPrintable(button));
            QCOMPARE(f.boxes.boxes.size(), 1);
            QCOMPARE(f.boxes.boxes[0].caption, QStringLiteral("Error"));
            QVERIFY(!f.boxes.boxes[0].text.isEmpty());
            QVERIFY(transferTo->isEnabled());
            QVERIFY(transferTo->text().isEmpty());
            QCOMPARE(enabled(dialog, {"btnTransfer", "btnDisconnect"}), QStringLiteral("--"));
            // The consultation call is gone, not left ringing unseen.
            QVERIFY(f.dialed(number).isEmpty());
        });
        // Only when the caller hung up does the list empty; in every other row the answered call
        // stays.
        QTRY_COMPARE(f.calls()->Count(), farEnd == QLatin1String("hangup caller") ? 0 : 1);
    }

    void closingHandsTheConsultationCallToTheCallList()
    {
        Fixture f;
        const int id = f.answeredCall();
        f.runTransfer(id, [&](TfrmLxDoTrnsfrConf *dialog) {
            QTest::keyClicks(child<QLineEdit>(dialog, "edtTransferTo"), "5550199");
            click(dialog, "btnDial");
            QCOMPARE(f.calls()->Count(), 1);
            click(dialog, "btnClose");
        });
        // Closing mid-consultation moves the dialog's own call onto the call list, behind the
        // original call.
        QCOMPARE(f.calls()->Count(), 2);
        TLxTapiCall *adopted = f.calls()->Items(1);
        QCOMPARE(adopted->DialedNumber, QStringLiteral("5550199"));
        // It is an ordinary call of the list now: it can be hung up and leaves.
        adopted->GetBasicCallControl()->Disconnect(DC_NORMAL);
        QTRY_COMPARE(f.calls()->Count(), 1);
        QVERIFY(f.dialed("5550199").isEmpty());
    }

    void conferenceDialJoinRemoveHangup()
    {
        // A delay of 10 lets dialed parties answer on their own, so Join has a connected call to
        // work with.
        Fixture f({{"answerDelayMs", 10}});
        const int id = f.answeredCall();
        QPointer dialog = TfrmLxEstConf::Open(f.window.get(), id);
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        // Open answers a non-modal dialog and returns at once; the QPointer detects when the
        // dialog deletes itself on closing.
        QVERIFY(!dialog->isModal());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Manage a Conference Call"));
        QCOMPARE(child<QLineEdit>(dialog, "edtPrimaryCall")->text(), QStringLiteral("4165550123"));
        auto *conferenceIn = child<QLineEdit>(dialog, "edtConferenceIn");
        auto *parties = child<QComboBox>(dialog, "cbxConsultingCall");
        QCOMPARE(partyButtons(dialog), QStringLiteral("---"));

        click(dialog, "btnDial");   // nothing to dial
        QCOMPARE(parties->count(), 0);

        QTest::keyClicks(conferenceIn, "5550002");
        // A successful Dial adds the party to the combo, clears the number field and shows the
        // party's state as an icon.
        click(dialog, "btnDial");
        QCOMPARE(parties->count(), 1);
        QCOMPARE(parties->itemText(0), QStringLiteral("5550002"));
        QVERIFY(samePicture(parties->itemIcon(0), f.telephony->PhoneStateIcon(2)));
        QVERIFY(conferenceIn->text().isEmpty());
        QCOMPARE(partyButtons(dialog), QStringLiteral("J-H"));
        // The party is the dialog's own: not on the call list.
        QCOMPARE(f.calls()->Count(), 1);
        QCOMPARE(f.dialed("5550002").value("relatedCall").toInt(), f.switchCalls()[0].toObject().value("call").toInt());

        click(dialog, "btnJoin");
        // After Join the icon changes and only Remove stays enabled for the joined party.
        QVERIFY(samePicture(parties->itemIcon(0), f.telephony->PhoneStateIcon(4)));
        QCOMPARE(partyButtons(dialog), QStringLiteral("-R-"));
        QVERIFY(f.dialed("5550002").value("conference").toBool());

        QTest::keyClicks(conferenceIn, "5550003");
        click(dialog, "btnDial");
        QCOMPARE(parties->count(), 2);
        // The new party becomes the current one, so the buttons show its state, not that of the
        // joined party.
        QCOMPARE(parties->currentIndex(), 1);
        QCOMPARE(partyButtons(dialog), QStringLiteral("J-H"));
        // Hangup acts only on the current party; the selection falls back to the joined one, which
        // explains the "-R-".
        click(dialog, "btnHangup");
        QCOMPARE(parties->count(), 1);
        QVERIFY(f.dialed("5550003").isEmpty());
        QCOMPARE(parties->currentIndex(), 0);
        QCOMPARE(partyButtons(dialog), QStringLiteral("-R-"));

        // Remove ends the joined party's call on the switch as well as taking it off the combo.
        click(dialog, "btnRemove");
        QCOMPARE(parties->count(), 0);
        QVERIFY(f.dialed("5550002").isEmpty());
        QCOMPARE(partyButtons(dialog), QStringLiteral("---"));
        QVERIFY(f.boxes.boxes.isEmpty());

        // Without parties it closes without asking, and goes.
        click(dialog, "btnClose");
        QVERIFY(f.boxes.boxes.isEmpty());
        // Polled, because the dialog's deletion is deferred to the event loop.
        QTRY_VERIFY(dialog.isNull());
        QCOMPARE(f.calls()->Count(), 1);
    }

    void removeNeedsTheFeature()
    {
        Fixture f({{"answerDelayMs", 10},
                   {"devices", QJsonArray{QJsonObject{{"lines", QJsonArray{
                       QJsonObject{{"dialableAddress", "201"}, {"callFeatures", QJsonArray{"all", "-REMOVEFROMCONF"}}},
                       QJsonObject{{"dialableAddress", "202"}}}}}}}});
        const int id = f.answeredCall();
        QPointer dialog = TfrmLxEstConf::Open(f.window.get(), id);
        QTest::keyClicks(child<QLineEdit>(dialog, "edtConferenceIn"), "5550002");
        click(dialog, "btnDial");
        click(dialog, "btnJoin");
        QCOMPARE(partyButtons(dialog), QStringLiteral("---"));
        // The joined party is still listed, so closing asks first; the preset Yes lets it go.
        f.boxes.answers = {MessagePresenter::Answer::Yes};
        dialog->close();
        QTRY_VERIFY(dialog.isNull());
    }

    void refusingPartyIsReportedAndNotAdded_data()
    {
        QTest::addColumn<QString>("number");
        QTest::newRow("busy") << "5550100";
        // 5559999 is on neither list, so it rings until the 500 ms no-answer timeout passes.
        QTest::newRow("no answer") << "5559999";
    }

    void refusingPartyIsReportedAndNotAdded()
    {
        QFETCH(QString, number);
        Fixture f({{"busyNumbers", QJsonArray{"5550100"}}, {"noAnswerTimeoutMs", 500}});
        const int id = f.answeredCall();
        QPointer dialog = TfrmLxEstConf::Open(f.window.get(), id);
        QTest::keyClicks(child<QLineEdit>(dialog, "edtConferenceIn"), number);
        click(dialog, "btnDial");
        // Checked right after the click without polling, so Dial must settle the party's outcome
        // before returning.
        QCOMPARE(f.boxes.boxes.size(), 1);
        QCOMPARE(f.boxes.boxes[0].caption, QStringLiteral("Error Managing a Conference Call"));
        QCOMPARE(f.boxes.boxes[0].text, Rejected);
        QCOMPARE(child<QComboBox>(dialog, "cbxConsultingCall")->count(), 0);
        QCOMPARE(partyButtons(dialog), QStringLiteral("---"));
        QVERIFY(f.dialed(number).isEmpty());
        QCOMPARE(f.calls()->Count(), 1);
        // After the refusal the caller returns to connected rather than staying on hold.
        QTRY_COMPARE(f.state(id), CS_CONNECTED);
        dialog->close();
        QTRY_VERIFY(dialog.isNull());
    }

    // Closing with parties asks first; "No" keeps the dialog, "Yes" closes
    // it and the parties go to the call list.
    void closingWithPartiesAsksFirst()
    {
        Fixture f({{"answerDelayMs", 10}});
        const int id = f.answeredCall();
        QPointer dialog = TfrmLxEstConf::Open(f.window.get(), id);
        for (const char *number : {"5550002", "5550003"}) {
            QTest::keyClicks(child<QLineEdit>(dialog, "edtConferenceIn"), number);
            click(dialog, "btnDial");
        }
        // Party 0 is joined and party 1 is left unjoined, so the close warning has two parties to
        // cover.
        child<QComboBox>(dialog, "cbxConsultingCall")->setCurrentIndex(0);
        click(dialog, "btnJoin");

        f.boxes.answers = {MessagePresenter::Answer::No};
        click(dialog, "btnClose");
        QCOMPARE(f.boxes.boxes.size(), 1);
        const RecordingPresenter::Box box = f.boxes.boxes[0];
        QCOMPARE(box.caption, QStringLiteral("Manage a Conference Call"));
        QVERIFY(box.text.startsWith(QStringLiteral("WARNING: Closing this window may disconnect you")));
        QCOMPARE(box.icon, MessagePresenter::Icon::Warning);
        QCOMPARE(box.buttons, MessagePresenter::Buttons::YesNo);
        // A short wait gives any deferred close a chance to run before the test checks that the
        // dialog stayed.
        QTest::qWait(10);
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(f.calls()->Count(), 1);

        f.boxes.answers = {MessagePresenter::Answer::Yes};
        dialog->close();   // the close box asks too
        QCOMPARE(f.boxes.boxes.size(), 2);
        QTRY_VERIFY(dialog.isNull());
        // On Yes both parties reach the call list, after the original call and in the order they
        // were dialed.
        QCOMPARE(f.calls()->Count(), 3);
        QCOMPARE(f.calls()->Items(1)->DialedNumber, QStringLiteral("5550002"));
        QCOMPARE(f.calls()->Items(2)->DialedNumber, QStringLiteral("5550003"));
    }

    void dialogsOutliveTheirCall()
    {
        Fixture f({{"answerDelayMs", 10}});
        int caller = 0;
        int id = f.answeredCall(&caller);

        // The transfer dialog reports what the switch says of the ended call.
        f.runTransfer(id, [&](TfrmLxDoTrnsfrConf *dialog) {
            // The caller hangs up from the switch while the transfer dialog is still open.
            f.request({{"op", "hangup"}, {"call", caller}});
            QTRY_COMPARE(f.calls()->Count(), 0);
            child<QCheckBox>(dialog, "chkBlindTransfer")->setChecked(true);
            QTest::keyClicks(child<QLineEdit>(dialog, "edtTransferTo"), "202");
            click(dialog, "btnDial");
            QCOMPARE(f.boxes.boxes.size(), 1);
            QVERIFY(dialog->isVisible());
        });
        // An id that left the list makes Execute answer Rejected and Open answer null.
        QCOMPARE(TfrmLxDoTrnsfrConf::Execute(f.window.get(), id), int(QDialog::Rejected));
        QVERIFY(!TfrmLxEstConf::Open(f.window.get(), id));

        // The conference dialog: a party and then the caller hang up.
        f.boxes.boxes.clear();
        id = f.answeredCall(&caller);
        QPointer dialog = TfrmLxEstConf::Open(f.window.get(), id);
        QTest::keyClicks(child<QLineEdit>(dialog, "edtConferenceIn"), "5550002");
        click(dialog, "btnDial");
        // The party is hung up at the switch first, so the dialog's Hangup finds its call already
        // ended, reports a box and still drops the party.
        f.request({{"op", "hangup"}, {"call", f.dialed("5550002").value("call")}});
        click(dialog, "btnHangup");
        QCOMPARE(f.boxes.boxes.size(), 1);
        QCOMPARE(child<QComboBox>(dialog, "cbxConsultingCall")->count(), 0);

        f.request({{"op", "hangup"}, {"call", caller}});
        QTRY_COMPARE(f.calls()->Count(), 0);
        QTest::keyClicks(child<QLineEdit>(dialog, "edtConferenceIn"), "5550003");
        click(dialog, "btnDial");
        // With the caller gone, Dial reports an error and puts no new call on the switch.
        QCOMPARE(f.boxes.boxes.size(), 2);
        QCOMPARE(f.boxes.boxes[1].caption, QStringLiteral("Error Managing a Conference Call"));
        QVERIFY(f.switchCalls().isEmpty());
        dialog->close();
        QTRY_VERIFY(dialog.isNull());
        QCOMPARE(f.calls()->Count(), 0);
    }

    void farEndHangsUpWhileABoxIsUp()
    {
        Fixture f({{"answerDelayMs", 10}});
        int caller = 0;
        int id = f.answeredCall(&caller);
        // Lives to the end of the test, so both dialogs present to it and shown counts their boxes
        // together.
        SlowUser user;

        f.runTransfer(id, [&](TfrmLxDoTrnsfrConf *dialog) {
            QTest::keyClicks(child<QLineEdit>(dialog, "edtTransferTo"), "5550199");
            click(dialog, "btnDial");
            f.request({{"op", "hangup"}, {"call", f.dialed("5550199").value("call")}});
            // Runs while the consultation's error box is up: the caller hangs up and the call list
            // empties before the box is answered.
            user.whileOpen = [&] {
                f.request({{"op", "hangup"}, {"call", caller}});
                QVERIFY(QTest::qWaitFor([&] { return f.calls()->Count() == 0; }));
            };
            click(dialog, "btnDisconnect");
            QCOMPARE(user.shown, 1);
            QVERIFY(child<QLineEdit>(dialog, "edtTransferTo")->isEnabled());
        });
        QCOMPARE(f.calls()->Count(), 0);

        id = f.answeredCall(&caller);
        QPointer dialog = TfrmLxEstConf::Open(f.window.get(), id);
        QTest::keyClicks(child<QLineEdit>(dialog, "edtConferenceIn"), "5550002");
        click(dialog, "btnDial");
        // Runs while the close warning is up: the party and then the caller hang up before Yes is
        // returned.
        user.whileOpen = [&] {
            f.request({{"op", "hangup"}, {"call", f.dialed("5550002").value("call")}});
            f.request({{"op", "hangup"}, {"call", caller}});
            QVERIFY(QTest::qWaitFor([&] { return f.calls()->Count() == 0; }));
        };
        dialog->close();
        QCOMPARE(user.shown, 2);
        QTRY_VERIFY(dialog.isNull());
        // Nothing was left under way to hand over.
        QTest::qWait(20);
        QCOMPARE(f.calls()->Count(), 0);
    }

    void accountCodeIsFilteredAndStored()
    {
        Fixture f;
        int caller = 0;
        const int id = f.answeredCall(&caller);
        QPointer dialog = TfrmLxCallAcctCode::Open(f.window.get(), id, QStringLiteral("4165550123"),
                                                   QStringLiteral("Acme corp"));
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Call Account Code Entry"));
        QVERIFY(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(dialog->CallId(), id);
        QCOMPARE(child<QLineEdit>(dialog, "edtRemoteNumber")->text(), QStringLiteral("4165550123"));
        // The name is shown upper-cased and read-only.
        QCOMPARE(child<QLineEdit>(dialog, "edtRemoteName")->text(), QStringLiteral("ACME CORP"));
        QVERIFY(child<QLineEdit>(dialog, "edtRemoteName")->isReadOnly());

        auto *code = child<QLineEdit>(dialog, "edtAccountCode");
        QTest::keyClicks(code, "ab,c\"d'e");
        // Commas, double quotes and apostrophes are dropped and letters are upper-cased:
        // "ab,c\"d'e" becomes "ABCDE".
        QCOMPARE(code->text(), QStringLiteral("ABCDE"));
        QGuiApplication::clipboard()->setText(QStringLiteral("x,y\"z") + QChar(127) + QStringLiteral("\u00e9-1"));
        QTest::keySequence(code, QKeySequence::Paste);
        // Pasted text is filtered too: the comma, quote, DEL character and é are dropped, while
        // the letters, hyphen and digit remain, adding "XYZ-1".
        QCOMPARE(code->text(), QStringLiteral("ABCDEXYZ-1"));
        QTest::keyClicks(code, "1234567890");
        // Only six of the ten digits are kept, so the code stops at 16 characters: the 10 already
        // there plus "123456".
        QCOMPARE(code->text(), QStringLiteral("ABCDEXYZ-1123456"));

        click(dialog, "btnOK");
        QTRY_VERIFY(dialog.isNull());
        // OK stores the code on the call list's entry for that id.
        QCOMPARE(f.calls()->FindItemID(id)->AccountCode, QStringLiteral("ABCDEXYZ-1123456"));

        // Cancel stores nothing; a call that ended meanwhile is no fault.
        dialog = TfrmLxCallAcctCode::Open(f.window.get(), id, QString(), QString());
        QTest::keyClicks(child<QLineEdit>(dialog, "edtAccountCode"), "other");
        click(dialog, "btnCancel");
        QTRY_VERIFY(dialog.isNull());
        QCOMPARE(f.calls()->FindItemID(id)->AccountCode, QStringLiteral("ABCDEXYZ-1123456"));

        // The call ends while the dialog is open; OK must still close it.
        dialog = TfrmLxCallAcctCode::Open(f.window.get(), id, QString(), QString());
        f.request({{"op", "hangup"}, {"call", caller}});
        QTRY_COMPARE(f.calls()->Count(), 0);
        QTest::keyClicks(child<QLineEdit>(dialog, "edtAccountCode"), "late");
        click(dialog, "btnOK");
        QTRY_VERIFY(dialog.isNull());
    }

    // Not a test: with HALCYTE_SCREENSHOT_DIR set, saves pictures of the
    // transfer dialog and the conference manager for the documentation.
    void screenshots()
    {
        const QString dir = qEnvironmentVariable("HALCYTE_SCREENSHOT_DIR");
        // Skipped unless the variable names a folder, so normal runs save no files.
        if (dir.isEmpty())
            QSKIP("HALCYTE_SCREENSHOT_DIR names no folder");
        Fixture f({{"answerDelayMs", 10}});
        const int id = f.answeredCall();

        f.runTransfer(id, [&](TfrmLxDoTrnsfrConf *dialog) {
            QTest::keyClicks(child<QLineEdit>(dialog, "edtTransferTo"), "202");
            click(dialog, "btnDial");
            // The 200 ms wait gives the dialog time to show the dialed call before it is grabbed.
            QTest::qWait(200);
            QVERIFY(dialog->grab().save(dir + QStringLiteral("/transfer-dialog.png")));
            click(dialog, "btnDisconnect");
        });

        QPointer dialog = TfrmLxEstConf::Open(f.window.get(), id);
        for (const char *number : {"4165550199", "9055550142"}) {
            QTest::keyClicks(child<QLineEdit>(dialog, "edtConferenceIn"), number);
            click(dialog, "btnDial");
        }
        child<QComboBox>(dialog, "cbxConsultingCall")->setCurrentIndex(0);
        click(dialog, "btnJoin");
        QTest::keyClicks(child<QLineEdit>(dialog, "edtConferenceIn"), "202");
        QTest::qWait(200);
        QVERIFY(dialog->grab().save(dir + QStringLiteral("/conference-manager.png")));
        // Parties are listed, so closing asks; the preset Yes lets it close.
        f.boxes.answers = {MessagePresenter::Answer::Yes};
        dialog->close();
        QTRY_VERIFY(dialog.isNull());
    }
};

QTEST_MAIN(CallDialogsTest)
#include "tst_calldialogs.moc"
