/*
 * Checks that with no desktop session every desktop-facing entry point fails. Hotkeys register as
 * 0, SendKeys returns false, and the window calls return false or throw DesktopUnavailable. Across
 * all these failures exactly one message box appears, and its text is the exception's message
 * naming the missing DISPLAY.
 */
#include "DesktopWindows.h"
#include "KeySender.h"
#include "ProcessList.h"
#include "RecordingPresenter.h"
#include "TLxHotkeyEngine.h"

#include <QApplication>
#include <QTest>

// Runs with the offscreen platform and no DISPLAY: a console, or Wayland
// without XWayland. Every desktop function fails; the user hears of it once.
class DesktopUnavailableTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyFunctionFailsWithOneNotice()
    {
        // If DISPLAY were set, the desktop could open and the test would prove nothing.
        QVERIFY(qEnvironmentVariableIsEmpty("DISPLAY"));
        RecordingPresenter boxes;

        TLxHotkeyEngine engine;
        QCOMPARE(engine.RegisterHotkey(QStringLiteral("SHIFT+CTRL+A"), QStringLiteral("Call Answer"), {}, nullptr), 0);
        QCOMPARE(engine.RegisterHotkey(QStringLiteral("SHIFT+CTRL+D"), QStringLiteral("Call Disconnect"), {}, nullptr), 0);
        QCOMPARE(engine.count(), 0);
        QVERIFY(!KeySender().SendKeys(QStringLiteral("abc"), true));

        DesktopWindows windows;
        QVERIFY(!windows.AppActivate(42));
        QString message;
        try {
            windows.FindWindowLike(QStringLiteral("*"));
            QFAIL("no error");
        } catch (const DesktopUnavailable &error) {
            message = error.message();
        }
        QVERIFY_THROWS_EXCEPTION(DesktopUnavailable, windows.ProcIdToHWnd(1));
        QVERIFY_THROWS_EXCEPTION(DesktopUnavailable, windows.SetWindowStyle(42, 9));

        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("Error"));
        QCOMPARE(boxes.boxes[0].text, message);
        QVERIFY2(message.contains(QLatin1String("DISPLAY is not set")), qPrintable(message));
    }

    void processListNeedsNoDisplay()
    {
        // The process list reads nothing from the desktop, so it still finds this test's own
        // process by name.
        QCOMPARE(ProcessList::IsExeRunning(QStringLiteral("tst_desktopunavailable"), false),
                 QCoreApplication::applicationPid());
    }
};

QTEST_MAIN(DesktopUnavailableTest)
#include "tst_desktopunavailable.moc"
