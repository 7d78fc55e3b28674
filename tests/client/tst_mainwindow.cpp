// The main window on a fake telephony service: its menus, the tray and
// close behaviour, the telephone state, text sizes and the layouts it
// keeps.

#include "FakeTapi.h"
#include "RecordingPresenter.h"
#include "Registry.h"
#include "TLxCallHistoryGrid.h"
#include "TLxTelephone.h"
#include "TLxTrayMode.h"
#include "TdmLxXpTapi.h"
#include "TdmQelConfigCnt.h"
#include "TdmQelHelpRouter.h"
#include "TfrmQelCalls.h"
#include "TfrmQelClient.h"
#include "UserSettings.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace {

// A fake service with two lines on device 7, whose dialable strings carry surrounding spaces; each
// test builds its own window from it.
struct Fixture
{
    std::shared_ptr<Fake::Service> service = std::make_shared<Fake::Service>();
    TdmQelConfigCnt settings{QStringLiteral("QEL Halcyte")};
    TdmQelHelpRouter help;
    std::unique_ptr<TdmLxXpTapi> telephony;

    Fixture()
    {
        clearUserSettings();
        for (int line = 0; line < 2; ++line) {
            auto address = std::make_shared<Fake::Address>(7, line);
            // Gives " 201 " and " 202 "; the telephone shows them trimmed, e.g. "202".
            address->dialable = QStringLiteral(" 20%1 ").arg(line + 1);
            service->addresses.push_back(address);
        }
        // The factory returns the same fake service each time, so tests can inspect its
        // registrations afterwards.
        telephony = std::make_unique<TdmLxXpTapi>([this] { return service; });
    }

    std::unique_ptr<TfrmQelClient> window()
    {
        // No hot key engine is passed, so none of these windows registers global keys.
        return std::make_unique<TfrmQelClient>(telephony.get(), &settings, &help, nullptr);
    }
};

// Separators become "-" so a menu can be compared as a plain list of strings.
QStringList captions(const QList<QAction *> &actions)
{
    QStringList texts;
    for (const QAction *action : actions)
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Matches the exact caption, ampersand included; returns nullptr when no menu has that title.
QMenu *menuNamed(const TfrmQelClient &window, const QString &title)
{
    for (QAction *action : window.menuBar()->actions())
        if (action->text() == title)
            return action->menu();
    return nullptr;
}

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void menusHaveTheirItems()
    {
        Fixture f;
        auto window = f.window();
        QCOMPARE(captions(window->menuBar()->actions()),
                 (QStringList{"&File", "&Tools", "&Help"}));
        QCOMPARE(captions(menuNamed(*window, "&File")->actions()), QStringList{"&Quit Halcyte"});
        QCOMPARE(captions(menuNamed(*window, "&Tools")->actions()), (QStringList{"&Customize...", "&Options..."}));
        QCOMPARE(captions(menuNamed(*window, "&Help")->actions()),
                 (QStringList{"&Halcyte Help", "-", "&About QEL Halcyte Client"}));
        auto *tray = window->findChild<QMenu *>("pabTrayIcon");
        QVERIFY(tray);
        QCOMPARE(captions(tray->actions()), (QStringList{"Show QEL Halcyte Client", "-", "&Quit Halcyte"}));
        // The Telephone tab shows only with the soft phone docked in it.
        QCOMPARE(window->Console()->count(), 2);
        // Before StartClient the soft phone is not docked, so the Telephone tab at index 0 is
        // hidden.
        QVERIFY(!window->Console()->isTabVisible(0));
        QCOMPARE(window->Console()->tabText(1), QStringLiteral("Call History"));
        auto *calls = window->findChild<QMenu *>("pabCallHandling");
        QCOMPARE(captions(calls->actions()),
                 (QStringList{"Answer", "Conference", "Disconnect", "Hold", "Park", "Transfer", "-", "Send To", "-",
                              "Text Size"}));
    }

    void closeBoxKeepsTheClientAndQuitEndsIt()
    {
        Fixture f;
        auto window = f.window();
        window->StartClient();
        window->show();
        QSignalSpy closed(window.get(), &TfrmQelClient::closed);
        window->close();
        // Closing the window does not emit closed, so the client keeps running.
        QCOMPARE(closed.count(), 0);
        // Offscreen there is no tray: the window minimises instead of hiding.
        QVERIFY(!window->Tray()->InTray());
        QVERIFY(window->isMinimized());
        window->BringToFront();
        QVERIFY(window->isVisible() && !window->isMinimized());
        window->Quit();
        // Only Quit emits closed, once, and hides the window.
        QCOMPARE(closed.count(), 1);
        QVERIFY(!window->isVisible());
    }

    void startMonitorsTheStoredDeviceAndItsShownLines()
    {
        Fixture f;
        f.settings.SetCurrentDeviceId(7);
        f.settings.WriteBoolean(QStringLiteral("Devices\\Device7\\Addresses\\Line 7.0\\Hide"), true);
        auto window = f.window();
        window->StartClient();
        QVERIFY(window->CurrentDevice());
        QCOMPARE(window->Telephone()->GetAddressList().size(), 1);
        QCOMPARE(window->Telephone()->GetAddressList().at(0).text, QStringLiteral("202"));
        QCOMPARE(window->Telephone()->GetCurrentAddressIndex(), 0);
        // Only the one shown line is registered with the service.
        QCOMPARE(f.service->registrations.size(), std::size_t(1));
        // The soft phone docks at the first start: its tab shows.
        QTRY_VERIFY(window->Console()->isTabVisible(0));
        QCOMPARE(window->Console()->currentIndex(), 0);

        window->Telephone()->SetCurrentAddressIndex(5);   // out of range: ignored
        QCOMPARE(window->Telephone()->GetCurrentAddressIndex(), 0);
        window->Telephone()->SetCurrentAddressIndex(-1);
        // -1 is accepted and leaves no current line, unlike the out-of-range 5 above.
        QCOMPARE(window->Telephone()->GetCurrentAddress(), nullptr);
    }

    void withoutShownLinesNoLineIsCurrent()
    {
        Fixture f;
        f.settings.SetCurrentDeviceId(7);
        for (const char *line : {"Line 7.0", "Line 7.1"})
            f.settings.WriteBoolean(QStringLiteral("Devices\\Device7\\Addresses\\%1\\Hide").arg(line), true);
        auto window = f.window();
        window->StartClient();
        QCOMPARE(window->Telephone()->GetCurrentAddressIndex(), -1);
        // With every line hidden nothing is registered at all.
        QVERIFY(f.service->registrations.empty());
    }

    void withoutAStoredDeviceNothingIsMonitored()
    {
        Fixture f;   // "Devices\CurrentID" reads 0: no such device
        auto window = f.window();
        window->StartClient();
        QCOMPARE(window->CurrentDevice(), nullptr);
        QCOMPARE(window->Telephone()->GetCurrentAddressIndex(), -1);
        QVERIFY(f.service->registrations.empty());
    }

    void dialNumberIsFiltered_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("number");
        // Some letters are dropped and others kept: "Call" becomes "Ca" and "now" becomes "w",
        // while digits, dashes and spaces stay.
        QTest::newRow("letters") << "Call 555-1234 now" << "Ca 555-1234 w";
        // Only the outer spaces are trimmed; the inner ones stay.
        QTest::newRow("trimmed") << "  +1 (416) 555-0199  " << "+1 (416) 555-0199";
        // Every character of this dial string is kept.
        QTest::newRow("dial string") << "9,,*70#;!$?@" << "9,,*70#;!$?@";
        QTest::newRow("nothing left") << "xyz" << "";
    }

    void dialNumberIsFiltered()
    {
        QFETCH(QString, text);
        QFETCH(QString, number);
        Fixture f;
        auto window = f.window();
        window->Telephone()->SetDialNumber(text);
        QCOMPARE(window->Telephone()->GetDialNumber(), number);
    }

    void textSizes_data()
    {
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("rowHeight");
        QTest::addColumn<QString>("checked");
        // The sizes 8, 12 and 16 are accepted as stored, and the row height is the point size plus
        // 12 in each row.
        QTest::newRow("8") << 8 << 8 << 20 << "mnuSmallest";
        QTest::newRow("12") << 12 << 12 << 24 << "mnuMedium";
        QTest::newRow("16") << 16 << 16 << 28 << "mnuLargest";
        // 9 and 11 are not accepted sizes and fall back to 8, the smallest.
        QTest::newRow("9 is not a size") << 9 << 8 << 20 << "mnuSmallest";
        QTest::newRow("11 is not a size") << 11 << 8 << 20 << "mnuSmallest";
    }

    void textSizes()
    {
        QFETCH(int, requested);
        QFETCH(int, points);
        QFETCH(int, rowHeight);
        QFETCH(QString, checked);
        Fixture f;
        f.settings.WriteInteger(QStringLiteral("Call Queue\\TextSize"), requested);
        auto window = f.window();
        QCOMPARE(window->CallDisplay()->GetTextSize(), points);
        QCOMPARE(window->CallDisplay()->Grid()->verticalHeader()->defaultSectionSize(), rowHeight);
        QCOMPARE(window->CallDisplay()->Grid()->font().pointSize(), points);
        // The menu action matching the resulting size is the one shown checked.
        QVERIFY(window->findChild<QAction *>(checked)->isChecked());

        // Setting 14 at run time is accepted and checks mnuLarger.
        window->SetTextSize(14);
        QVERIFY(window->findChild<QAction *>("mnuLarger")->isChecked());
        QCOMPARE(window->CallDisplay()->GetTextSize(), 14);
    }

    // A start and a quit leave every stored layout value as it was.
    void layoutSurvivesAStartAndAQuit()
    {
        Fixture f;
        // Window position and size, column widths of both grids, the dock height and the text size
        // are all written before the window is created.
        const QList<std::pair<QString, int>> stored = {
            {"App\\Top", 40}, {"App\\Left", 50}, {"App\\Width", 700}, {"App\\Height", 500},
            {"Call Queue\\Column Log Timestamp", 150}, {"Call Queue\\Column Log Entry Type", 91},
            {"Call Queue\\Column Log Remote Number", 111}, {"Call Queue\\Column Log Remote Name", 121},
            {"Call Queue\\Column Log Duration", 66}, {"Call Queue\\Dock Height", 120},
            {"Call Queue\\Column Appearance", 77}, {"Call Queue\\Column Remote Number", 88},
            {"Call Queue\\Column Remote Name", 99}, {"Call Queue\\Column Direction", 101},
            {"Call Queue\\Column Trunk", 55}, {"Call Queue\\Column State", 133}, {"Call Queue\\TextSize", 12}};
        for (const auto &[path, value] : stored)
            f.settings.WriteInteger(path, value);
        // A stored device makes StartClient monitor lines, so the start is a full one.
        f.settings.SetCurrentDeviceId(7);
        {
            auto window = f.window();
            window->StartClient();
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
            QCoreApplication::processEvents();
            window->Quit();
        }
        // Each value is read back after the window is gone; -1 as the default shows a key that is
        // missing.
        for (const auto &[path, value] : stored)
            QVERIFY2(f.settings.ReadInteger(path, -1) == value,
                     qPrintable(QStringLiteral("%1 is %2, not %3").arg(path).arg(f.settings.ReadInteger(path, -1)).arg(value)));
        // After the quit the window state reads 0 and the call display is stored as docked.
        QCOMPARE(f.settings.ReadInteger(QStringLiteral("App\\State"), -1), 0);
        QCOMPARE(f.settings.ReadBoolean(QStringLiteral("Call Queue\\Docked"), false), true);
    }

    void windowOffAllScreensComesOntoThePrimary()
    {
        Fixture f;
        // Coordinates far outside any screen; the window must still come up where it can be seen.
        f.settings.WriteInteger(QStringLiteral("App\\Left"), 40000);
        f.settings.WriteInteger(QStringLiteral("App\\Top"), 30000);
        auto window = f.window();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().intersects(window->geometry()));
    }

    void callDisplayFloatsAndDocksBack()
    {
        Fixture f;
        f.settings.WriteInteger(QStringLiteral("Call Queue\\Undock Left"), 100);
        f.settings.WriteInteger(QStringLiteral("Call Queue\\Undock Top"), 120);
        auto window = f.window();
        window->StartClient();
        window->show();
        TfrmQelCalls *display = window->CallDisplay();
        // Docking happens after the start, so this waits for the display to get a parent.
        QTRY_VERIFY(display->parentWidget() != nullptr);   // docked once WM_DOCK_CALLS ran
        QVERIFY(display->Grid()->horizontalHeader()->isVisible());

        // The undock signal is raised by hand, just as the display would raise it.
        Q_EMIT display->undockRequested();
        QVERIFY(display->IsFloating());
        QVERIFY(!display->GetDocked());
        QVERIFY(display->isVisible());
        // A floating display stays on top of other windows.
        QVERIFY(display->windowFlags() & Qt::WindowStaysOnTopHint);
        // The floating position comes from the Undock Left and Undock Top values stored before the
        // window was made.
        QCOMPARE(display->GetUndockLeft(), 100);
        QCOMPARE(display->GetUndockTop(), 120);
        // The grid's column header is hidden while the display floats and shown while it is
        // docked.
        QVERIFY(display->Grid()->horizontalHeader()->isHidden());

        // Closing a floating display docks it; it is never destroyed.
        QVERIFY(!display->close());
        QVERIFY(display->GetDocked());
        QTRY_VERIFY(!display->IsFloating());
        // The window keeps the same display object across the float and the dock.
        QCOMPARE(window->CallDisplay(), display);
    }

    void columnPathsTheWindowsDoNotKeep()
    {
        Fixture f;
        auto window = f.window();
        // A path the call display does not keep reads as 0.
        QCOMPARE(window->CallDisplay()->GetColumnWidth(QStringLiteral("Call Queue\\Column Nothing")), 0);
        window->CallDisplay()->SetColumnWidth(QStringLiteral("Call Queue\\Column Nothing"), 300);
        // The window itself does not keep the call queue's Appearance column, so it reads 0 there.
        QCOMPARE(window->GetColumnWidth(QStringLiteral("Call Queue\\Column Appearance")), 0);
        window->SetColumnWidth(QStringLiteral("Call Queue\\Column Log Duration"), 77);
        // The Log Duration path sets column 18 of the call history grid, and the window reads the
        // same width back.
        QCOMPARE(window->CallHistoryGrid()->columnWidth(18), 77);
        QCOMPARE(window->GetColumnWidth(QStringLiteral("Call Queue\\Column Log Duration")), 77);
    }
};

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
