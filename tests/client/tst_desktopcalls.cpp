// The call hot keys and dial-selected-text on a real X display with a
// window manager: keys pressed through XTest reach the client's grabs, and
// the selection of another window is copied and dialed.

#include "DesktopWindows.h"
#include "KeySender.h"
#include "SimSwitch.h"
#include "TLxCallList.h"
#include "TLxDialSelection.h"
#include "TLxHotkeyEngine.h"
#include "TLxTapiCalls.h"
#include "TapiService.h"
#include "TdmLxXpTapi.h"
#include "TdmQelConfigCnt.h"
#include "TdmQelHelpRouter.h"
#include "TfrmQelClient.h"
#include "UserSettings.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

// One window, switch and window manager serve every test; cleanup() ends all calls between tests.
class DesktopCallsTest : public QObject
{
    Q_OBJECT

    std::shared_ptr<SimSwitch> m_sim;
    TdmQelConfigCnt m_settings{QStringLiteral("QEL Halcyte")};
    TdmQelHelpRouter m_help;
    std::unique_ptr<TdmLxXpTapi> m_telephony;
    std::unique_ptr<TLxHotkeyEngine> m_hotkeys;
    std::unique_ptr<TfrmQelClient> m_window;
    QProcess m_manager;

    TLxTapiCalls *calls() const { return m_window->CallList()->Calls(); }
    QJsonArray switchCalls() { return m_sim->request({{"op", "list"}}).value("calls").toArray(); }

private Q_SLOTS:
    void initTestCase()
    {
        // The hot keys and selection copy need a real X display, so any other platform fails at
        // once.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        const QString ready = QDir::temp().filePath(QStringLiteral("openbox-ready"));
        // A marker left by an earlier run is removed, so only this run's openbox can create it.
        QFile::remove(ready);
        // openbox runs the touch command once it has started; the marker file existing means the
        // window manager is up.
        m_manager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                                                    QStringLiteral("touch %1").arg(ready)});
        QVERIFY2(m_manager.waitForStarted(), "openbox is missing");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ready), 10000);

        clearUserSettings();
        SwitchConfig config = SwitchConfig::defaults();
        config.answerDelayMs = -1;
        config.controlSocket = false;
        m_sim = std::make_shared<SimSwitch>(config);
        m_telephony = std::make_unique<TdmLxXpTapi>(
            [this] { return std::make_shared<TapiService>(std::vector<std::shared_ptr<TapiProvider>>{m_sim}); });
        m_settings.SetCurrentDeviceId(65537);
        m_hotkeys = std::make_unique<TLxHotkeyEngine>();
        // Unlike the other tests' windows, this one gets a hot key engine, so its global keys are
        // registered.
        m_window = std::make_unique<TfrmQelClient>(m_telephony.get(), &m_settings, &m_help, m_hotkeys.get());
        m_window->StartClient();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The window registers exactly four hot keys with the engine.
        QCOMPARE(m_hotkeys->count(), 4);
        m_window->DialSelection()->SetDelays(300, 300);
    }

    void cleanupTestCase()
    {
        // The window goes first because it holds raw pointers to the hot key engine and the
        // telephony object; the window manager is stopped last.
        m_window.reset();
        m_hotkeys.reset();
        m_telephony.reset();
        m_manager.terminate();
        m_manager.waitForFinished();
    }

    void cleanup()
    {
        m_sim->request({{"op", "hangup"}});
        // Every call the switch still lists is hung up by number, whatever the previous test left.
        for (const QJsonValue &call : switchCalls())
            m_sim->request({{"op", "hangup"}, {"call", call.toObject().value("call").toInt()}});
        // The window must show no rows before the next test, since tests index rows from 0.
        QTRY_COMPARE(calls()->Count(), 0);
    }

    void answerAndHangUpHotKeys()
    {
        m_sim->request({{"op", "offer"}, {"line", "201"}, {"callerNumber", "4165550123"}});
        QTRY_COMPARE(calls()->Count(), 1);
        QTRY_VERIFY(calls()->Items(0)->Inbound);
        // The keys go through XTest to the display, so they reach the client only through its
        // global grab, not as keys typed into its window.
        QVERIFY(KeySender().SendKeys(QStringLiteral("+^a"), true));
        QTRY_COMPARE(calls()->Items(0)->State, int(CS_CONNECTED));
        QVERIFY(KeySender().SendKeys(QStringLiteral("+^d"), true));
        QTRY_COMPARE(calls()->Count(), 0);
    }

    void dialSelectedTextDialsWhatTheCopyTook_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("dialed");
        // Spaces in the selection are dropped from the dialed number.
        QTest::newRow("a number") << "416 555 1234" << "4165551234";
        // The clipboard still holds an old number: it must not be dialed.
        QTest::newRow("nothing selected") << "" << "";
    }

    void dialSelectedTextDialsWhatTheCopyTook()
    {
        QFETCH(QString, selected);
        QFETCH(QString, dialed);
        // An old number is put on the clipboard first, so a dial from a copy that took nothing
        // would show as this number.
        QApplication::clipboard()->setText(QStringLiteral("5550000"));
        // The selection starts at offset 5, just after "Call ", and is as long as the selected
        // text.
        const QString text = QStringLiteral("Call %1 today").arg(selected);
        QProcess other;
        // The helper is given the text, the selection start and its length.
        other.start(QStringLiteral(HALCYTE_BIN_DIR "/../tests/bin/selection_window"),
                    {text, QStringLiteral("5"), QString::number(selected.size())});
        QVERIFY(other.waitForStarted());
        // Wait until the other program's window has the focus.
        QTRY_VERIFY_WITH_TIMEOUT(DesktopWindows().ForegroundWindow() != 0
                                     && DesktopWindows().ForegroundWindow()
                                            == DesktopWindows().ProcIdToHWnd(other.processId()),
                                 10000);

        QSignalSpy finished(m_window->DialSelection(), &TLxDialSelection::finished);
        QVERIFY(KeySender().SendKeys(QStringLiteral("+^s"), true));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        other.kill();
        other.waitForFinished();
        // The signal's first argument is true only when a number was dialed.
        QCOMPARE(finished.at(0).at(0).toBool(), !dialed.isEmpty());
        const QJsonArray made = switchCalls();
        QCOMPARE(made.size(), dialed.isEmpty() ? 0 : 1);
        if (!dialed.isEmpty())
            QCOMPARE(made.at(0).toObject().value("outside").toString(), dialed);
    }
};

QTEST_MAIN(DesktopCallsTest)
#include "tst_desktopcalls.moc"
