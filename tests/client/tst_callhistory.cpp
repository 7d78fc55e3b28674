// The call history inside the main window, on the real simulated switch:
// ended calls reach the history tab, Dial Remote calls a row back, the
// logging switch and the account code of an ended call.

#include "RecordingPresenter.h"
#include "SimSwitch.h"
#include "TLxCallHistoryGrid.h"
#include "TLxCallHistoryModel.h"
#include "TLxCallHistoryPage.h"
#include "TLxCallList.h"
#include "TLxTapiCalls.h"
#include "TLxTelephone.h"
#include "TapiService.h"
#include "TdmLxAccCallHist.h"
#include "TdmLxAccess.h"
#include "TdmLxXpTapi.h"
#include "TdmQelConfigCnt.h"
#include "TdmQelHelpRouter.h"
#include "TfrmQelClient.h"
#include "UserSettings.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Each fixture keeps its history in its own temporary folder. data is declared first, so it is
// destroyed last, after the access object that uses its path.
struct Fixture
{
    QTemporaryDir data;
    std::shared_ptr<SimSwitch> sim;
    TdmQelConfigCnt settings{QStringLiteral("QEL Halcyte")};
    TdmQelHelpRouter help;
    std::unique_ptr<TdmLxAccess> access;
    std::unique_ptr<TdmLxXpTapi> telephony;
    std::unique_ptr<TdmLxAccCallHist> history;
    std::unique_ptr<TfrmQelClient> window;

    Fixture()
    {
        clearUserSettings();
        SwitchConfig config = SwitchConfig::defaults();
        // Offered calls are never answered by the switch on its own, and the switch gets no
        // control socket.
        config.answerDelayMs = -1;
        config.controlSocket = false;
        sim = std::make_shared<SimSwitch>(config);
        // Rooted in the temporary folder, so no history carries over from one test to the next.
        access = std::make_unique<TdmLxAccess>(data.path());
        telephony = std::make_unique<TdmLxXpTapi>(
            [this] { return std::make_shared<TapiService>(std::vector<std::shared_ptr<TapiProvider>>{sim}); });
        history = std::make_unique<TdmLxAccCallHist>(access.get());
        settings.SetCurrentDeviceId(65537);
        // The history is passed to the window, which logs ended calls into it and shows it on the
        // history tab.
        window = std::make_unique<TfrmQelClient>(telephony.get(), &settings, &help, nullptr, history.get());
        window->StartClient();
    }

    // Answers the switch's raw reply and logs nothing when the switch refuses.
    QJsonObject request(QJsonObject request) { return sim->request(request); }
    TLxCallHistoryModel *model() const { return history->Model(); }
    TLxTapiCalls *calls() const { return window->CallList()->Calls(); }

    void missedCall(const QString &line, const QString &number)
    {
        // Takes the row count first, so missedCall also works when the history already holds rows.
        const int rows = model()->rowCount();
        const int call = request({{"op", "offer"}, {"line", line}, {"callerNumber", number}}).value("call").toInt();
        // Waits until the offer shows on the call list as inbound, then hangs it up from the
        // switch without it being answered.
        QTRY_VERIFY(calls()->Count() == 1 && calls()->Items(0)->Inbound);
        request({{"op", "hangup"}, {"call", call}});
        // The ended call must add exactly one history row.
        QTRY_COMPARE(model()->rowCount(), rows + 1);
    }
};

} // namespace

class CallHistoryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endedCallsReachTheHistoryTab()
    {
        Fixture f;
        f.missedCall("202", "4165550123");
        // Row 0 is the call that just ended; its type column shows "Missed", and the line it rang
        // on is stored as the appearance.
        QCOMPARE(f.model()->data(f.model()->index(0, TLxCallHistoryModel::CallType), Qt::DisplayRole).toString(),
                 QStringLiteral("Missed"));
        QCOMPARE(f.model()->Value(0, TLxCallHistoryModel::DestAddress).toString(), QStringLiteral("4165550123"));
        QCOMPARE(f.model()->Value(0, TLxCallHistoryModel::Appearance).toString(), QStringLiteral("202"));
        QCOMPARE(f.window->CallHistoryGrid()->model(), f.model());
    }

    // Dial Remote calls the row back on the row's line and leaves the
    // telephone's line and options as they were.
    void dialRemoteCallsTheRowBack()
    {
        Fixture f;
        f.missedCall("202", "4165550123");
        // The row id is taken before the second missed call, so it still names the 202 call once
        // row numbers have shifted.
        const qint64 row = f.model()->RowId(0);
        f.missedCall("201", "6135550188");   // the history moves meanwhile
        f.window->Telephone()->SetForceLocal(true);
        QCOMPARE(f.window->Telephone()->GetCurrentAddressIndex(), 0);

        f.window->CallHistoryPage()->DialRemote(row);
        QTRY_COMPARE(f.calls()->Count(), 1);
        const QJsonObject made = f.request({{"op", "list"}}).value("calls").toArray().at(0).toObject();
        QCOMPARE(made.value("outside").toString(), QStringLiteral("4165550123"));
        QCOMPARE(made.value("line").toString(), QStringLiteral("202"));
        QCOMPARE(f.window->Telephone()->GetCurrentAddressIndex(), 0);
        QVERIFY(f.window->Telephone()->GetForceLocal());
    }

    void loggingOffLeavesNoTrace()
    {
        Fixture f;
        // The history page's action turns logging off both in the history and in the window's own
        // setting.
        f.window->CallHistoryPage()->LoggingOff()->trigger();
        QVERIFY(!f.history->Logging());
        QVERIFY(!f.window->GetCallLogging());
        const int call = f.request({{"op", "offer"}, {"line", "201"}, {"callerNumber", "100"}}).value("call").toInt();
        QTRY_COMPARE(f.calls()->Count(), 1);
        f.request({{"op", "hangup"}, {"call", call}});
        QTRY_COMPARE(f.calls()->Count(), 0);
        // An offered call that ends while logging is off adds no row.
        QCOMPARE(f.model()->rowCount(), 0);
        f.window->SetCallLogging(true);
        QVERIFY(f.history->Logging());
    }

    void accountCodeOfAnEndedCall()
    {
        Fixture f;
        const int call = f.request({{"op", "offer"}, {"line", "201"}, {"callerNumber", "100"}}).value("call").toInt();
        QTRY_COMPARE(f.calls()->Count(), 1);
        const int callId = f.calls()->Items(0)->ID();
        // A code set while the call is live is written to the history row when the call ends.
        f.window->CompleteAccountCode(callId, QStringLiteral("LIVE"));
        f.request({{"op", "hangup"}, {"call", call}});
        QTRY_COMPARE(f.model()->rowCount(), 1);
        QCOMPARE(f.model()->Value(0, TLxCallHistoryModel::Account).toString(), QStringLiteral("LIVE"));
        // A code set after the call has ended updates the row already in the history.
        f.window->CompleteAccountCode(callId, QStringLiteral("LATER"));
        QCOMPARE(f.model()->Value(0, TLxCallHistoryModel::Account).toString(), QStringLiteral("LATER"));
    }
};

QTEST_MAIN(CallHistoryTest)
#include "tst_callhistory.moc"
