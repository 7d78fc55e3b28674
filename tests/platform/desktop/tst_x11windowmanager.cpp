/*
 * Runs the window functions of DesktopWindows and KeySender under an openbox process that the test
 * starts itself. initTestCase launches openbox, waits for the file its start-up command creates,
 * then opens the session and shows two 300×200 windows; the first window gets the line edit. Tests
 * share these windows and run in declaration order, and each test undoes what it minimises,
 * maximises or hides. cleanupTestCase drops the session before it terminates openbox.
 */
#include "DesktopWindows.h"
#include "KeySender.h"
#include "XClient.h"
#include "XcbDesktopSession.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QVBoxLayout>

// The window functions where a window manager runs, as on any real
// desktop: windows are found through the manager's client list, activated,
// minimised and maximised through its EWMH and ICCCM messages.
class X11WindowManagerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // The manager runs its start-up command once it manages windows;
        // a window mapped before that may never be.
        const QString ready = QDir::temp().filePath(QStringLiteral("openbox-ready"));
        // --startup runs "touch" on the ready file; --sm-disable keeps openbox out of session
        // management.
        m_manager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                                                    QStringLiteral("touch %1").arg(ready)});
        // waitForStarted fails when the program cannot be launched, which is reported as openbox
        // missing.
        QVERIFY2(m_manager.waitForStarted(), "openbox is missing");
        // Polls for up to 10 s for the ready file.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ready), 10000);
        // A separate client confirms that a window manager now holds the role.
        QVERIFY(XClient().windowManagerRunning());

        m_session = XcbDesktopSession::connect();
        for (QWidget *window : {&m_first, &m_second}) {
            window->resize(300, 200);
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
        }
        // Titles are set only after the windows are mapped, so lookups by title must see the
        // renamed windows.
        m_first.setWindowTitle(QStringLiteral("Halcyte Probe 4712"));
        auto *layout = new QVBoxLayout(&m_first);
        m_edit = new QLineEdit;
        layout->addWidget(m_edit);
        m_second.setWindowTitle(QStringLiteral("Second"));
    }

    void cleanupTestCase()
    {
        m_session.reset();
        // Waiting after terminate keeps openbox from outliving the test run.
        m_manager.terminate();
        m_manager.waitForFinished();
    }

    void activatesAndReportsTheForegroundWindow()
    {
        DesktopWindows windows(m_session.get());
        // Activating m_second and then m_first leaves m_first active. Each step checks that
        // ForegroundWindow reports the activated client.
        for (QWidget *window : {&m_second, &m_first}) {
            QVERIFY(windows.AppActivate(window->winId()));
            QTRY_VERIFY(window->isActiveWindow());
            QCOMPARE(windows.ForegroundWindow(), WindowId(window->winId()));
        }
    }

    void findsManagedWindows()
    {
        DesktopWindows windows(m_session.get());
        const qint64 pid = QCoreApplication::applicationPid();
        // QTRY allows for the manager publishing the renamed window late. The flag-true call
        // ignores case; the flag-false call then finds nothing.
        QTRY_COMPARE(windows.FindWindowLike(QStringLiteral("*PROBE 4712"), true), pid);
        QCOMPARE(windows.FindWindowLike(QStringLiteral("*PROBE 4712"), false), qint64(0));
        // Client windows, not the manager's frames around them.
        const WindowId found = windows.ProcIdToHWnd(pid);
        // Both windows share this process, so either one may come back; the id must be a client
        // window's.
        QVERIFY(found == m_first.winId() || found == m_second.winId());
    }

    void minimisesAndRestores()
    {
        DesktopWindows windows(m_session.get());
        const WindowId id = m_first.winId();
        // Minimising returns 1 because the window was shown before the call.
        QCOMPARE(windows.SetWindowStyle(id, 6 /* SW_MINIMIZE */), 1);
        QTRY_VERIFY(m_first.isMinimized());
        // Minimised still counts as shown.
        QCOMPARE(m_session->isWindowVisible(id), std::optional(true));
        // Restoring also returns 1, since a minimised window still counts as shown. Restoring
        // activates it too.
        QCOMPARE(windows.SetWindowStyle(id, 9 /* SW_RESTORE */), 1);
        QTRY_VERIFY(!m_first.isMinimized());
        QTRY_VERIFY(m_first.isActiveWindow());
    }

    void maximisesAndRestores()
    {
        DesktopWindows windows(m_session.get());
        const WindowId id = m_first.winId();
        // SW_SHOWMAXIMIZED returns 1, and the manager must actually maximise the window.
        QCOMPARE(windows.SetWindowStyle(id, 3 /* SW_SHOWMAXIMIZED */), 1);
        QTRY_VERIFY(m_first.isMaximized());
        QCOMPARE(windows.SetWindowStyle(id, 9 /* SW_RESTORE */), 1);
        QTRY_VERIFY(!m_first.isMaximized());
    }

    void appActivateRestoresAMinimisedWindow()
    {
        DesktopWindows windows(m_session.get());
        QCOMPARE(windows.SetWindowStyle(m_second.winId(), 6 /* SW_MINIMIZE */), 1);
        QTRY_VERIFY(m_second.isMinimized());
        // AppActivate on a minimised window must also un-minimise it, not only give it focus.
        QVERIFY(windows.AppActivate(m_second.winId()));
        QTRY_VERIFY(!m_second.isMinimized());
        QTRY_VERIFY(m_second.isActiveWindow());
    }

    void hidesAndShows()
    {
        DesktopWindows windows(m_session.get());
        const WindowId id = m_second.winId();
        // Under a manager, hiding takes effect asynchronously, so visibility is polled.
        QCOMPARE(windows.SetWindowStyle(id, 0 /* SW_HIDE */), 1);
        QTRY_COMPARE(m_session->isWindowVisible(id), std::optional(false));
        // Showing returns 0 because the window was hidden before the call.
        QCOMPARE(windows.SetWindowStyle(id, 5 /* SW_SHOW */), 0);
        QTRY_COMPARE(m_session->isWindowVisible(id), std::optional(true));
    }

    void typesIntoTheActivatedWindow()
    {
        DesktopWindows windows(m_session.get());
        QVERIFY(windows.AppActivate(m_first.winId()));
        QTRY_VERIFY(m_first.isActiveWindow());
        m_edit->setFocus();
        // Shift covers the whole group "(abc)" and ends there, so "d" stays lowercase: "ABCd".
        QVERIFY(KeySender(m_session.get()).SendKeys(QStringLiteral("+(abc)d"), true));
        QCOMPARE(m_edit->text(), QStringLiteral("ABCd"));
    }

private:
    // The openbox process started in initTestCase; cleanupTestCase stops it.
    QProcess m_manager;
    std::unique_ptr<XcbDesktopSession> m_session;
    QWidget m_first;
    QWidget m_second;
    QLineEdit *m_edit = nullptr;
};

QTEST_MAIN(X11WindowManagerTest)
#include "tst_x11windowmanager.moc"
