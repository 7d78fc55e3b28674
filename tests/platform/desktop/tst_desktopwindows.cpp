/*
 * Drives DesktopWindows against a FakeDesktopSession filled with windows. It checks title-pattern
 * search, process-to-window lookup, and activation. It also checks how numbered show commands map
 * onto WindowCommand steps, and ProcessList's search by executable name. Each test builds its own
 * fake, so no state passes between tests.
 */
#include "DesktopWindows.h"
#include "FakeDesktopSession.h"
#include "ProcessList.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTest>

// Lets QList<WindowCommand> be used as a data column in setWindowStyleMapsShowCommands_data.
Q_DECLARE_METATYPE(WindowCommand)

namespace {

// Windows are appended in order, and the search tests treat that order as top first. The visible
// entry also makes the window known to the fake's window methods.
void addWindow(FakeDesktopSession &desktop, WindowId id, const QString &title, qint64 pid, bool hasOwner = false,
               bool visible = true)
{
    desktop.windows.append({id, title, pid, hasOwner});
    desktop.visible.insert(id, visible);
}

} // namespace

class DesktopWindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findsWindowByTitlePattern_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("caseInsensitive");
        QTest::addColumn<qint64>("pid");

        QTest::newRow("either case") << "*Notepad" << true << qint64(100);
        QTest::newRow("case matters") << "*Notepad" << false << qint64(0);
        QTest::newRow("whole title") << "Inbox" << false << qint64(0);
        QTest::newRow("trailing star") << "Inbox*" << false << qint64(200);
        QTest::newRow("question mark") << "?nbox - Mail" << false << qint64(200);
        QTest::newRow("question mark needs a character") << "Calc?" << false << qint64(0);
        // Only "Inbox - Mail" both contains an a and ends in l. Matching it needs the stars to try
        // more than one split of the title.
        QTest::newRow("stars backtrack") << "*a*l" << false << qint64(200);
        // Window 1 has a blank title, so a lone star skips it and answers with window 2's pid 100.
        QTest::newRow("star alone takes the topmost titled") << "*" << false << qint64(100);
        QTest::newRow("star matches nothing too") << "Calc*" << false << qint64(400);
    }

    void findsWindowByTitlePattern()
    {
        QFETCH(QString, pattern);
        QFETCH(bool, caseInsensitive);
        QFETCH(qint64, pid);
        FakeDesktopSession desktop;
        addWindow(desktop, 1, QString(), 50);
        addWindow(desktop, 2, QStringLiteral("untitled - notepad"), 100);
        addWindow(desktop, 3, QStringLiteral("Inbox - Mail"), 200);
        addWindow(desktop, 4, QStringLiteral("Calc"), 400);
        // FindWindowLike answers with the owning process id, or 0 when nothing matches.
        QCOMPARE(DesktopWindows(&desktop).FindWindowLike(pattern, caseInsensitive), pid);
    }

    void blankPatternFails()
    {
        FakeDesktopSession desktop;
        try {
            DesktopWindows(&desktop).FindWindowLike(QString());
            QFAIL("no error");
        } catch (const DesktopError &error) {
            QCOMPARE(error.message(), QStringLiteral("Search string cannot be blank"));
        }
    }

    void procIdToHWndSkipsOwnedWindows()
    {
        FakeDesktopSession desktop;
        addWindow(desktop, 10, QStringLiteral("Options"), 7, true);
        addWindow(desktop, 11, QStringLiteral("Main"), 7);
        addWindow(desktop, 12, QStringLiteral("Other"), 8);
        addWindow(desktop, 13, QStringLiteral("Dialog only"), 9, true);
        DesktopWindows windows(&desktop);
        // Pid 7 has the owned window 10 first and the unowned window 11 next, and only the unowned
        // one counts. A pid with only owned windows gives 0, just like an unknown pid.
        QCOMPARE(windows.ProcIdToHWnd(7), WindowId(11));
        QCOMPARE(windows.ProcIdToHWnd(9), WindowId(0));
        QCOMPARE(windows.ProcIdToHWnd(12345), WindowId(0));
    }

    void setWindowStyleMapsShowCommands_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("visibleBefore");
        QTest::addColumn<QList<WindowCommand>>("commands");
        QTest::addColumn<bool>("activates");

        using C = WindowCommand;
        // The rows cover the numbers 0 to 6, 8, 9 and 11. The value 12 is expected to apply
        // nothing.
        QTest::newRow("SW_HIDE") << 0 << true << QList<C>{C::Hide} << false;
        QTest::newRow("SW_SHOWNORMAL") << 1 << false << QList<C>{C::Restore, C::Show} << true;
        QTest::newRow("SW_SHOWMINIMIZED") << 2 << true << QList<C>{C::Minimize} << false;
        QTest::newRow("SW_MAXIMIZE") << 3 << true << QList<C>{C::Maximize} << true;
        QTest::newRow("SW_SHOWNOACTIVATE") << 4 << false << QList<C>{C::Restore, C::Show} << false;
        QTest::newRow("SW_SHOW") << 5 << false << QList<C>{C::Show} << true;
        QTest::newRow("SW_MINIMIZE") << 6 << true << QList<C>{C::Minimize} << false;
        QTest::newRow("SW_SHOWNA") << 8 << true << QList<C>{C::Show} << false;
        QTest::newRow("SW_RESTORE") << 9 << true << QList<C>{C::Restore, C::Show} << true;
        QTest::newRow("SW_FORCEMINIMIZE") << 11 << false << QList<C>{C::Minimize} << false;
        QTest::newRow("unknown command") << 12 << true << QList<C>{} << false;
    }

    void setWindowStyleMapsShowCommands()
    {
        QFETCH(int, command);
        QFETCH(bool, visibleBefore);
        QFETCH(QList<WindowCommand>, commands);
        QFETCH(bool, activates);
        FakeDesktopSession desktop;
        addWindow(desktop, 5, QStringLiteral("App"), 1, false, visibleBefore);

        const int result = DesktopWindows(&desktop).SetWindowStyle(5, command);
        // The result is expected to be nonzero exactly when the window was shown beforehand and
        // some command was applied. For example, SW_SHOWNORMAL on a hidden window restores and
        // shows it yet returns 0.
        QCOMPARE(result != 0, visibleBefore && !commands.isEmpty());
        QList<WindowCommand> applied;
        // Only window 5 exists, so the window half of each recorded pair is dropped.
        for (const auto &[window, applied1] : desktop.commands)
            applied.append(applied1);
        QCOMPARE(applied, commands);
        QCOMPARE(desktop.activated, activates ? QList<WindowId>{5} : QList<WindowId>{});
    }

    void setWindowStyleOnUnknownWindowDoesNothing()
    {
        FakeDesktopSession desktop;
        // Window 99 is unknown to the fake, so nothing may be applied or activated and the result
        // is 0.
        QCOMPARE(DesktopWindows(&desktop).SetWindowStyle(99, 9), 0);
        QVERIFY(desktop.commands.isEmpty());
        QVERIFY(desktop.activated.isEmpty());
    }

    void appActivateGivesTheDesktopsAnswer()
    {
        FakeDesktopSession desktop;
        addWindow(desktop, 5, QStringLiteral("App"), 1);
        DesktopWindows windows(&desktop);
        QVERIFY(windows.AppActivate(5));
        // Window 6 was never added, and the fake activates only known windows.
        QVERIFY(!windows.AppActivate(6));
        desktop.activationSucceeds = false;
        QVERIFY(!windows.AppActivate(5));
    }

    void isExeRunningFindsThisProcess()
    {
        // Canonical paths resolve symlinks, so the comparison with /proc/<pid>/exe below sees the
        // same file.
        const QString path = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
        const QString name = QFileInfo(path).fileName();
        const qint64 self = QCoreApplication::applicationPid();
        // Any process of this program will do: ctest may run it twice.
        const auto isThisProgram = [&](qint64 pid) {
            return pid == self
                || QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() == path;
        };
        // The tests expect the flag to choose between the full path (true) and the file name
        // (false), ignoring case. The upper-cased name and path are found, while the name with
        // true and the path with false find nothing.
        QVERIFY(isThisProgram(ProcessList::IsExeRunning(name.toUpper(), false)));
        QVERIFY(isThisProgram(ProcessList::IsExeRunning(path.toUpper(), true)));
        QCOMPARE(ProcessList::IsExeRunning(name, true), qint64(0));
        QCOMPARE(ProcessList::IsExeRunning(path, false), qint64(0));
        QCOMPARE(ProcessList::IsExeRunning(QStringLiteral("no-such-program.exe"), false), qint64(0));
    }
};

QTEST_MAIN(DesktopWindowsTest)
#include "tst_desktopwindows.moc"
