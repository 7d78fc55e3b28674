// The call actions, the telephone's dialing and the soft phone on the real
// simulated switch, driven as a user would: through the actions, the
// phone's buttons and the hot keys' handlers.

#include "CountryList.h"
#include "LocationFixture.h"
#include "RecordingPresenter.h"
#include "SimSwitch.h"
#include "TLxCallActions.h"
#include "TLxCallHotkeys.h"
#include "TLxCallList.h"
#include "TLxCallListModel.h"
#include "TLxTapiCalls.h"
#include "TLxTelephone.h"
#include "TapiService.h"
#include "TdmLxXpTapi.h"
#include "TdmQelConfigCnt.h"
#include "TdmQelHelpRouter.h"
#include "TfrmQelPhone.h"
#include "TfrmQelClient.h"
#include "UserSettings.h"

#include <QAction>
#include <QPointer>
#include <QSignalSpy>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

// Builds a full client against a simulated switch. It clears user settings, seeds a current
// "Office" location with outside and long-distance access codes, starts the switch and the
// telephony layer, selects the device and starts the main window. Construction waits until the
// phone is docked, so each test begins with the window fully started.
struct Fixture
{
    // Shared because the telephony service's provider list holds it as well.
    std::shared_ptr<SimSwitch> sim;
    TdmQelConfigCnt settings{QStringLiteral("QEL Halcyte")};
    TdmQelHelpRouter help;
    std::unique_ptr<TdmLxXpTapi> telephony;
    // Declared after telephony, so the window is destroyed before the telephony it uses.
    std::unique_ptr<TfrmQelClient> window;

    // prepare: settings written before the window starts.
    // configure: changes to the switch's built-in lines.
    explicit Fixture(qint32 device = 65537, const std::function<void(TdmQelConfigCnt &)> &prepare = {},
                     const std::function<void(SwitchConfig &)> &configure = {})
    {
        // Each fixture starts from empty user settings so stored choices from earlier tests cannot
        // leak in.
        clearUserSettings();
        // An office in area 905 with the machine's full country list.
        LocationFixture::clear();
        Locations::CountryList::seedIfMissing();
        Registry::RegistryKey office = LocationFixture::location(1, QStringLiteral("Office"), QStringLiteral("905"), 1);
        office.writeString(QStringLiteral("OutsideAccess"), QStringLiteral("9"));
        office.writeString(QStringLiteral("LongDistanceAccess"), QStringLiteral("8"));
        LocationFixture::setCurrent(1);
        SwitchConfig config = SwitchConfig::defaults();
        // These defaults are set before the configure hook runs, so a hook can still override
        // them.
        config.answerDelayMs = -1;
        config.controlSocket = false;
        if (configure)
            configure(config);
        sim = std::make_shared<SimSwitch>(config);
        telephony = std::make_unique<TdmLxXpTapi>(
            [this] { return std::make_shared<TapiService>(std::vector<std::shared_ptr<TapiProvider>>{sim}); });
        // The device id is written before prepare runs, so a prepare hook can add keys under that
        // device.
        settings.SetCurrentDeviceId(device);
        if (prepare)
            prepare(settings);
        window = std::make_unique<TfrmQelClient>(telephony.get(), &settings, &help, nullptr);
        window->StartClient();
        // Startup docks the phone asynchronously; QTRY polls until it is docked and has a parent.
        QTRY_VERIFY(window->Phone()->Docked() && window->Phone()->parentWidget());
    }

    QJsonObject request(QJsonObject request) { return sim->request(request); }
    // Reads the switch's own view of its calls, independent of the client's list.
    QJsonArray switchCalls() { return request({{"op", "list"}}).value("calls").toArray(); }

    // Offers an inbound call on line and waits until the client shows a new inbound last row. The
    // wait's result is ignored, so tests check the row themselves. Returns the switch's call id,
    // not a client row.
    int offer(const QString &line, const QString &number = QStringLiteral("4165550123"))
    {
        const int call = request({{"op", "offer"}, {"line", line}, {"callerNumber", number}}).value("call").toInt();
        const int rows = calls()->Count();
        [[maybe_unused]] const bool shown = QTest::qWaitFor([&] {
            return calls()->Count() > rows && calls()->Items(calls()->Count() - 1)->Inbound;
        });
        return call;
    }

    TLxTapiCalls *calls() const { return window->CallList()->Calls(); }
    TLxCallActions *actions() const { return window->CallActions(); }
    TLxTelephone *telephone() const { return window->Telephone(); }
    TfrmQelPhone *phone() const { return window->Phone(); }
    // -1 for a missing row lets QTRY_COMPARE poll before the row appears without indexing past the
    // end.
    int state(int row) const { return calls()->Count() > row ? calls()->Items(row)->State : -1; }
    // Selects by call id, so the actions then act on that row's call.
    void select(int row) { window->CallList()->SelectCallId(calls()->Items(row)->ID()); }
};

} // namespace

class CallActionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answerHoldAndHangUpFromTheActions()
    {
        Fixture f;
        // With no call Answer is disabled; it enables only once the offered call reaches the
        // client.
        QVERIFY(!f.actions()->Answer()->isEnabled());
        f.offer("201");
        QTRY_VERIFY(f.actions()->Answer()->isEnabled());
        QVERIFY(!f.actions()->Hold()->isEnabled());
        f.actions()->Answer()->trigger();
        QTRY_COMPARE(f.state(0), int(CS_CONNECTED));
        QTRY_VERIFY(f.actions()->Hold()->isEnabled());
        QVERIFY(!f.actions()->Answer()->isEnabled());
        QCOMPARE(f.actions()->Hold()->text(), QStringLiteral("Hold"));
        f.actions()->Hold()->trigger();
        QTRY_COMPARE(f.state(0), int(CS_HOLD));
        QTRY_COMPARE(f.actions()->Hold()->text(), QStringLiteral("Unhold"));
        f.actions()->Hold()->trigger();   // on a held call: resumes it
        QTRY_COMPARE(f.state(0), int(CS_CONNECTED));
        QTRY_COMPARE(f.actions()->Hold()->text(), QStringLiteral("Hold"));
        f.actions()->Disconnect()->trigger();
        QTRY_COMPARE(f.calls()->Count(), 0);
        QVERIFY(!f.actions()->Disconnect()->isEnabled());
    }

    void parkNamesTheOrbitAndUnparkTakesTheCallBack()
    {
        Fixture f;
        f.offer("201");
        f.actions()->Answer()->trigger();
        QTRY_VERIFY(f.actions()->Park()->isEnabled());
        RecordingPresenter boxes;
        f.actions()->Park()->trigger();
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Call Parking"));
        QVERIFY2(boxes.boxes[0].text.startsWith(QLatin1String("Your call has been parked at: 7")), qPrintable(boxes.boxes[0].text));
        // The orbit is the last space-separated word of the park box's text.
        const QString orbit = boxes.boxes[0].text.section(QLatin1Char(' '), -1);
        QTRY_COMPARE(f.calls()->Count(), 0);
        QCOMPARE(f.request({{"op", "list"}}).value("parked").toArray().size(), 1);

        // Unparking by that orbit brings the call back as an inbound connected call, and no second
        // box appears.
        QVERIFY(f.telephone()->Unpark(orbit));
        QTRY_COMPARE(f.state(0), int(CS_CONNECTED));
        QVERIFY(f.calls()->Items(0)->Inbound);
        QVERIFY(f.request({{"op", "list"}}).value("parked").toArray().isEmpty());
        QVERIFY(boxes.boxes.size() == 1);
    }

    void unparkOfAnEmptyOrbitIsAnError()
    {
        Fixture f;
        RecordingPresenter boxes;
        // An orbit with nothing parked fails with one "Unpark Error" box.
        QVERIFY(!f.telephone()->Unpark(QStringLiteral("719")));
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Unpark Error"));
        QVERIFY(!f.telephone()->Unpark(QStringLiteral("  ")));   // nothing to unpark: silent
        QCOMPARE(boxes.boxes.size(), 1);
    }

    // Line 301 has no park and no blind transfer.
    void featuresTheLineLacksAreRefused()
    {
        Fixture f(65538);
        f.offer("301");
        f.actions()->Answer()->trigger();
        QTRY_COMPARE(f.state(0), int(CS_CONNECTED));
        QVERIFY(!f.actions()->Park()->isEnabled());
        RecordingPresenter boxes;
        f.actions()->ParkCall();   // forced past the disabled action
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Error"));
        QCOMPARE(boxes.boxes[0].text, QStringLiteral("Park is not a supported call feature on this appearance."));
        QVERIFY(f.request({{"op", "list"}}).value("parked").toArray().isEmpty());

        // Blind transfer is refused too: after a short wait the call is still the only one and
        // still connected.
        f.telephone()->BlindTransfer(QStringLiteral("202"));
        QTest::qWait(100);
        QCOMPARE(f.calls()->Count(), 1);
        QCOMPARE(f.state(0), int(CS_CONNECTED));
    }

    void answerHotKeyNeedsExactlyOneRingingCall()
    {
        Fixture f;
        f.offer("201");
        f.offer("202", QStringLiteral("100"));
        QTRY_COMPARE(f.calls()->Count(), 2);
        // With two ringing calls the hot key does nothing; once the second is hung up at the
        // switch, the one remaining call is answered.
        f.window->CallHotkeys()->Answer();
        QTest::qWait(100);
        QCOMPARE(f.state(0), int(CS_OFFERING));
        QCOMPARE(f.state(1), int(CS_OFFERING));

        // Hangs up the switch's second call by its id, leaving only the first ringing.
        f.request({{"op", "hangup"}, {"call", f.switchCalls().at(1).toObject().value("call").toInt()}});
        QTRY_COMPARE(f.calls()->Count(), 1);
        f.window->CallHotkeys()->Answer();
        QTRY_COMPARE(f.state(0), int(CS_CONNECTED));
    }

    void disconnectHotKeyNeedsExactlyOneConnectedCall()
    {
        Fixture f;
        f.offer("201");
        f.offer("202", QStringLiteral("100"));
        for (int row = 0; row < 2; ++row) {
            f.select(row);
            f.actions()->Answer()->trigger();
            QTRY_COMPARE(f.state(row), int(CS_CONNECTED));
        }
        // Two connected calls: the hot key does nothing. Holding one leaves exactly one connected,
        // which the key then drops, and the held call stays.
        f.window->CallHotkeys()->Disconnect();
        QTest::qWait(100);
        QCOMPARE(f.calls()->Count(), 2);

        f.select(1);
        f.actions()->Hold()->trigger();
        QTRY_COMPARE(f.state(1), int(CS_HOLD));
        f.window->CallHotkeys()->Disconnect();
        QTRY_COMPARE(f.calls()->Count(), 1);
        QCOMPARE(f.state(0), int(CS_HOLD));
    }

    void dialStrings_data()
    {
        QTest::addColumn<bool>("asEntered");
        QTest::addColumn<QString>("dialed");
        QTest::addColumn<QString>("recorded");   // the number the call keeps for the history
        QTest::newRow("as entered") << true << "416-555-1234" << "416-555-1234";
        // From area 905, 416-555-1234 is dialed as 14165551234 and the call records +1 (416)
        // 555-1234.
        QTest::newRow("by the 905 location's rules") << false << "14165551234" << "+1 (416) 555-1234";
    }

    // The phone dials "416-555-1234"; the switch sees the digits the
    // location's rules produce, and the call keeps the number it was
    // translated from.
    void dialStrings()
    {
        QFETCH(bool, asEntered);
        QFETCH(QString, dialed);
        QFETCH(QString, recorded);
        Fixture f;
        f.settings.SetDialAsEntered(asEntered);
        f.phone()->NumberBox()->setEditText(QStringLiteral("416-555-1234"));
        f.phone()->DialClicked();
        QTRY_COMPARE(f.calls()->Count(), 1);
        QCOMPARE(f.switchCalls().size(), 1);
        // Dashes are removed before comparing, so the as-entered row expects 4165551234 at the
        // switch.
        QCOMPARE(f.switchCalls().at(0).toObject().value("outside").toString(), QString(dialed).remove(QLatin1Char('-')));
        QCOMPARE(f.calls()->Items(0)->DialedNumber, recorded);
        // A successful dial clears the edit text and adds the number to the box's list once.
        QCOMPARE(f.phone()->NumberBox()->currentText(), QString());
        QCOMPARE(f.phone()->NumberBox()->count(), 1);
    }

    // The options go with the dial that uses them: cleared after it, and
    // the phone's boxes show it, whoever dialed.
    void dialOptionsAreClearedByADialAndShownByThePhone()
    {
        Fixture f;
        f.phone()->ForceLocalBox()->click();
        QVERIFY(f.telephone()->GetForceLocal());
        f.phone()->ForceLongDistanceBox()->click();   // excludes local
        QVERIFY(!f.telephone()->GetForceLocal());
        QVERIFY(!f.phone()->ForceLocalBox()->isChecked());
        f.telephone()->SetCancelCallWaiting(true);     // set elsewhere: the box follows
        QVERIFY(f.phone()->CancelCallWaitingBox()->isChecked());

        QVERIFY(f.telephone()->DialText(QStringLiteral("5550100")));   // as the dial hot key or automation
        QTRY_COMPARE(f.calls()->Count(), 1);
        // The options set before the dial travel with the call; afterwards all three are reset on
        // the telephone and in the phone's boxes.
        QVERIFY(f.calls()->Items(0)->ForceLongDistance);
        QVERIFY(f.calls()->Items(0)->CancelCallWaiting);
        QVERIFY(!f.telephone()->GetForceLongDistance());
        QVERIFY(!f.phone()->ForceLongDistanceBox()->isChecked());
        QVERIFY(!f.phone()->CancelCallWaitingBox()->isChecked());
    }

    void aFailedDialKeepsTheNumberAndTheOptions()
    {
        // Line 201 cannot place calls: the switch refuses the dial.
        Fixture f(65537, {}, [](SwitchConfig &config) {
            config.devices.at(0).lines.at(0).addressFeatures &= ~LINEADDRFEATURE_MAKECALL;
        });
        f.phone()->ForceLocalBox()->click();
        f.phone()->NumberBox()->setEditText(QStringLiteral("555"));
        RecordingPresenter boxes;
        f.phone()->DialClicked();
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Dialing Error"));
        // The failed dial keeps the typed number and the options and adds nothing to the recent
        // list.
        QCOMPARE(f.phone()->NumberText(), QStringLiteral("555"));
        QCOMPARE(f.phone()->NumberBox()->count(), 0);
        QVERIFY(f.phone()->ForceLocalBox()->isChecked());
        QVERIFY(f.telephone()->GetForceLocal());
        QCOMPARE(f.calls()->Count(), 0);
    }

    void theNumberBoxKeepsTheTenMostRecentNumbers()
    {
        Fixture f;
        f.request({{"op", "hangup"}});
        // Eleven dials, 5550100 to 5550110; the box keeps MostRecentNumbers entries, and 5550101
        // at index 0 shows that the first number was dropped and entries stay oldest first.
        for (int i = 0; i < 11; ++i) {
            // arg(i, 2, 10, '0') pads to two digits: i = 3 gives 5550103.
            f.phone()->NumberBox()->setEditText(QStringLiteral("55501%1").arg(i, 2, 10, QLatin1Char('0')));
            f.phone()->DialClicked();
            QTRY_COMPARE(f.calls()->Count(), 1);
            f.telephone()->DisconnectSelected();
            QTRY_COMPARE(f.calls()->Count(), 0);
        }
        QCOMPARE(f.phone()->NumberBox()->count(), TfrmQelPhone::MostRecentNumbers);
        QCOMPARE(f.phone()->NumberBox()->itemText(0), QStringLiteral("5550101"));
        f.phone()->NumberBox()->setEditText(QStringLiteral("5550105"));   // already listed: not again
        f.phone()->DialClicked();
        QTRY_COMPARE(f.calls()->Count(), 1);
        QCOMPARE(f.phone()->NumberBox()->count(), TfrmQelPhone::MostRecentNumbers);
    }

    void theNumberBoxFiltersTypingAndPasting()
    {
        Fixture f;
        QLineEdit *edit = f.phone()->NumberBox()->lineEdit();
        QApplication::clipboard()->setText(QStringLiteral("Call 555-1234 now"));
        edit->setFocus();
        edit->paste();
        // The filter drops the letters it does not accept: "Call 555-1234 now" pastes as "Ca
        // 555-1234 w", and typing "xyz9" adds only the 9.
        QCOMPARE(edit->text(), QStringLiteral("Ca 555-1234 w"));
        QTest::keyClicks(edit, QStringLiteral("xyz9"));
        QCOMPARE(edit->text(), QStringLiteral("Ca 555-1234 w9"));
    }

    void keyPadAddsTheKeyAndSendsItOnlyOnAConnectedCall()
    {
        Fixture f;
        f.phone()->KeyPressed(QLatin1Char('5'));
        QCOMPARE(f.phone()->NumberText(), QStringLiteral("5"));
        // Off a call the key pad only edits the number, and SendDigit fails.
        QVERIFY(!f.telephone()->SendDigit(QLatin1Char('5')));
        f.offer("201");
        f.actions()->Answer()->trigger();
        QTRY_COMPARE(f.state(0), int(CS_CONNECTED));
        QVERIFY(f.telephone()->SendDigit(QLatin1Char('#')));
        // On a connected call "#" is sent and "A" is refused.
        QVERIFY(!f.telephone()->SendDigit(QLatin1Char('A')));
    }

    void aLineThatMayNotCallDisablesTheNumberBox()
    {
        Fixture f(65537, [](TdmQelConfigCnt &settings) {
            settings.WriteBoolean(QStringLiteral("Devices\\Device65537\\Addresses\\Line 202\\CanMakeCall"), false);
        });
        f.phone()->NumberBox()->setEditText(QStringLiteral("123"));
        f.phone()->AddressBox()->setCurrentIndex(1);
        QCOMPARE(f.telephone()->GetCurrentAddressIndex(), 1);
        QVERIFY(!f.phone()->NumberBox()->isEnabled());
        QVERIFY(!f.phone()->DialButton()->isEnabled());
        QVERIFY(!f.phone()->ClearButton()->isEnabled());
        // Switching to that address also clears the typed number.
        QCOMPARE(f.phone()->NumberText(), QString());
        f.phone()->AddressBox()->setCurrentIndex(0);
        QVERIFY(f.phone()->NumberBox()->isEnabled());
    }

    void closingTheFloatingPhoneDocksItInItsTab()
    {
        Fixture f;
        QVERIFY(f.window->Console()->isTabVisible(0));
        // Undocking hides the phone's tab; closing the floating phone is refused (close returns
        // false) and docks it back, showing and selecting tab 0.
        Q_EMIT f.phone()->undockRequested();
        QVERIFY(f.phone()->IsFloating());
        QVERIFY(!f.window->Console()->isTabVisible(0));
        QVERIFY(!f.phone()->close());
        QTRY_VERIFY(!f.phone()->IsFloating());
        QVERIFY(f.window->Console()->isTabVisible(0));
        QCOMPARE(f.window->Console()->currentIndex(), 0);
    }

    // The conference manager opens for a connected call; while it is open
    // the action is disabled and the main window refuses to close.
    void conferenceDialogKeepsTheWindowOpen()
    {
        Fixture f;
        f.offer("201");
        f.actions()->Answer()->trigger();
        QTRY_VERIFY(f.actions()->Conference()->isEnabled());
        f.actions()->Conference()->trigger();
        // QPointer becomes null when the dialog is deleted, which is how its closing is observed.
        QPointer<QWidget> dialog = f.actions()->ConferenceDialog();
        QVERIFY(dialog);
        QVERIFY(!f.actions()->Conference()->isEnabled());
        QSignalSpy closed(f.window.get(), &TfrmQelClient::closed);
        // Quit while the dialog is open emits no closed signal; after the dialog closes, the same
        // Quit emits it once.
        f.window->Quit();
        QCOMPARE(closed.count(), 0);
        dialog->close();
        QTRY_VERIFY(!dialog);
        QTRY_VERIFY(f.actions()->Conference()->isEnabled());
        f.window->Quit();
        QCOMPARE(closed.count(), 1);
    }

    // A box is open while the far end hangs up: the item is gone when the
    // box returns, and nothing touches it.
    void farEndHangsUpWhileAParkBoxIsOpen()
    {
        Fixture f;
        const int call = f.offer("201");
        f.actions()->Answer()->trigger();
        QTRY_COMPARE(f.state(0), int(CS_CONNECTED));
        // Stands in for the park box: it hangs the call up at the switch and spins the event loop,
        // so the client removes the item before present returns.
        struct HangUpPresenter : MessagePresenter
        {
            Fixture *f;
            int call;
            Answer present(const QString &, const QString &, Icon, Buttons) override
            {
                f->request({{"op", "hangup"}, {"call", call}});
                QTest::qWait(100);
                return Answer::Ok;
            }
        } presenter;
        presenter.f = &f;
        presenter.call = call;
        MessagePresenter::setInstance(&presenter);
        f.actions()->Park()->trigger();
        // Reset so later boxes are not routed to this stack object.
        MessagePresenter::setInstance(nullptr);
        // The list still empties, with the park code returning after its item is gone.
        QTRY_COMPARE(f.calls()->Count(), 0);
    }
};

QTEST_MAIN(CallActionsTest)
#include "tst_callactions.moc"
