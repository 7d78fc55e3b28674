// The window layouts where a window manager frames the windows, as on any
// real desktop: a start and a quit leave the stored positions as they were,
// for the main window and for a floating call display.

#include "FakeTapi.h"
#include "TdmLxXpTapi.h"
#include "TdmQelConfigCnt.h"
#include "TdmQelHelpRouter.h"
#include "TfrmQelCalls.h"
#include "TfrmQelClient.h"
#include "UserSettings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

// Runs the real main window under an actual X11 window manager, so the stored bounds pass through
// a window-manager frame the way they would on a desktop.
class WindowLayoutTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The frame and placement tested here need an X server, so any other Qt platform fails the
        // test case at once.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        const QString ready = QDir::temp().filePath(QStringLiteral("openbox-ready"));
        // A file left from an earlier run would end the wait below before openbox is ready.
        QFile::remove(ready);
        // openbox runs the --startup command once it has finished starting; the file that command
        // creates is the ready signal.
        m_manager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                                                    QStringLiteral("touch %1").arg(ready)});
        QVERIFY2(m_manager.waitForStarted(), "openbox is missing");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ready), 10000);
    }

    void cleanupTestCase()
    {
        m_manager.terminate();
        m_manager.waitForFinished();
    }

    void positionsSurviveStartsAndQuits_data()
    {
        QTest::addColumn<bool>("floating");
        QTest::newRow("docked display") << false;
        QTest::newRow("floating display") << true;
    }

    void positionsSurviveStartsAndQuits()
    {
        QFETCH(bool, floating);
        // Each data row starts from empty stored settings before writing its own values.
        clearUserSettings();
        auto service = std::make_shared<Fake::Service>();
        service->addresses.push_back(std::make_shared<Fake::Address>(7, 0));
        TdmLxXpTapi telephony([service] { return service; });
        TdmQelConfigCnt settings(QStringLiteral("QEL Halcyte"));
        TdmQelHelpRouter help;
        // Matches the fake address's device 7, so the client has a current device on start.
        settings.SetCurrentDeviceId(7);
        // The values each round must read on start and write back unchanged on quit.
        const QList<std::pair<QString, int>> stored = {
            {"App\\Top", 130}, {"App\\Left", 170}, {"App\\Width", 600}, {"App\\Height", 420},
            {"Call Queue\\Undock Top", 640}, {"Call Queue\\Undock Left", 260},
            {"Call Queue\\Undock Width", 690}, {"Call Queue\\Undock Height", 78}};
        for (const auto &[path, value] : stored)
            settings.WriteInteger(path, value);
        settings.WriteBoolean(QStringLiteral("Call Queue\\Docked"), !floating);

        // Three rounds, because an offset added on each save, such as the frame's size, would grow
        // from round to round instead of cancelling.
        for (int start = 0; start < 3; ++start) {
            TfrmQelClient window(&telephony, &settings, &help, nullptr);
            window.StartClient();
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // A floating display is its own top-level window, so it has to be mapped and framed
            // too before the quit saves its bounds.
            if (floating)
                QVERIFY(QTest::qWaitForWindowExposed(window.CallDisplay()));
            QTest::qWait(300);   // the manager's frame and placement
            window.Quit();
        }
        // Checked only after all rounds. The -1 default makes a missing value show up in the
        // message.
        for (const auto &[path, value] : stored)
            QVERIFY2(settings.ReadInteger(path, -1) == value,
                     qPrintable(QStringLiteral("%1 is %2, not %3").arg(path).arg(settings.ReadInteger(path, -1)).arg(value)));
    }

private:
    // The openbox process, running from initTestCase until cleanupTestCase stops it.
    QProcess m_manager;
};

QTEST_MAIN(WindowLayoutTest)
#include "tst_windowlayout.moc"
