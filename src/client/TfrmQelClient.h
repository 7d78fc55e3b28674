#pragma once

#include "ILxCallDialogHost.h"
#include "LayoutInterfaces.h"
#include "TapiConstants.h"

#include <QMainWindow>
#include <QPointer>

class ILxCallEventHandler;
class ILxCallPopHost;
class QActionGroup;
class QMenu;
class QSplitter;
class QTabWidget;
class TdmLxAccCallHist;
class TdmLxXpTapi;
class TdmQelConfigCnt;
class TdmQelHelpRouter;
class TfrmQelCalls;
class TfrmQelPhone;
class TLxCallActions;
class TLxDialSelection;
class TLxTelephone;
class TLxCallHistoryGrid;
class TLxCallHistoryPage;
class TLxCallHotkeys;
class TLxCallList;
class TLxCallTracker;
class TLxHotkeyEngine;
class TLxTapiDevice;
class TLxTrayMode;

// The client's main window: the live calls, the call display docked at
// its bottom (or floating), the "Telephone" and "Call History" tabs, the
// menus, the tray icon and the four call hot keys. Closing it with the
// close box or minimising it puts it into the tray; only Quit ends the
// client. Its layout, and those of the windows it hosts, are loaded when
// it is built and saved when it is destroyed.
class TfrmQelClient : public QMainWindow, public ILxClientLayout, public ILxCallDialogHost
{
    Q_OBJECT

public:
    // The four hot-key texts are read from settings when the hot keys are
    // registered, on hotkeys (shared with the call-pop macros). history
    // logs the calls that end and fills the history tab; without it (no
    // database) nothing is logged.
    TfrmQelClient(TdmLxXpTapi *telephony, TdmQelConfigCnt *settings, TdmQelHelpRouter *helpRouter,
                  TLxHotkeyEngine *hotkeys, TdmLxAccCallHist *history = nullptr, QWidget *parent = nullptr);
    ~TfrmQelClient() override;

    // Shows the call display, monitors the stored device (the setting
    // "Devices\CurrentID") and attaches the wrapper's events, picks the
    // first line, opens the soft phone and registers the call hot keys. Without such a device, or when
    // monitoring fails, the window runs without calls.
    void StartClient();

    // Assigns this window's handlers to all sixteen events of the wrapper.
    void AttachTapiEvents();
    // Releases the call hot keys and registers them again from settings.
    void RegisterCallHotkeys();
    // To the tray with true (minimised where the desktop has none); back
    // in front with false.
    void SetTrayMode(bool toTray);
    // Ends the client: the window closes for good and the layouts are saved.
    void Quit();
    // Shows, restores and raises the window, as a refused second start asks.
    void BringToFront() { SetTrayMode(false); }

    // 8, 10, 12, 14 or 16 points for the call display, and the matching
    // Text Size item checked ("Smallest" for any other size).
    void SetTextSize(int points);

    // The current call's buffer decoded as UTF-8; null without a current
    // call or when it cannot be read.
    QVariant GetCallBuffer(CALLINFO_BUFFER selector) const;
    // Stores text (as UTF-8) or bytes in the current call's buffer. Throws
    // TapiError when the service refuses; does nothing without a call.
    void SetCallBuffer(CALLINFO_BUFFER selector, const QVariant &value);

    bool Get_MWI() const;
    void Set_MWI(bool on);

    // Until scripts are loaded there is no pop host and every kind of call
    // event is disabled; the history log comes with the database.
    void SetCallPopHost(ILxCallPopHost *host) { m_popHost = host; }
    void SetCallEventHandler(ILxCallEventHandler *handler);

    // ILxCallDialogHost
    TLxCallList *CallList() const override { return m_calls; }
    TdmLxXpTapi *Telephony() const override { return m_telephony; }
    TdmQelHelpRouter *HelpRouter() const override { return m_helpRouter; }
    QWidget *DialogParent() override { return this; }
    void AdoptCall(const std::shared_ptr<ITCallInfo> &callInfo, const std::shared_ptr<ITBasicCallControl> &callControl,
                   const QString &dialedNumber) override;
    void CompleteAccountCode(int callId, const QString &accountCode) override;

    TfrmQelCalls *CallDisplay() const { return m_callDisplay; }
    // The line, the number and dial options, and the dialing operations.
    TLxTelephone *Telephone() const { return m_telephone; }
    TLxCallActions *CallActions() const { return m_actions; }
    TLxDialSelection *DialSelection() const { return m_dialSelection; }
    TLxCallHotkeys *CallHotkeys() const { return m_callHotkeys; }
    // The soft phone; nullptr before StartClient.
    TfrmQelPhone *Phone() const { return m_phone; }
    TLxCallTracker *CallTracker() const { return m_tracker; }
    TLxTrayMode *Tray() const { return m_tray; }
    TLxTapiDevice *CurrentDevice() const { return m_device; }
    QTabWidget *Console() const { return m_console; }
    TLxCallHistoryGrid *CallHistoryGrid() const;
    TLxCallHistoryPage *CallHistoryPage() const { return m_historyPage; }
    // The call grid's pop-up menu.
    QMenu *CallHandlingMenu() const { return m_callHandling; }

    // ILxClientLayout: the position of the frame and the size of the client
    // area, read and written alike, so a start and a quit leave them as
    // they were.
    int GetTop() const override { return y(); }
    void SetTop(int top) override;
    int GetLeft() const override { return x(); }
    void SetLeft(int left) override;
    int GetWidth() const override { return width(); }
    void SetWidth(int width) override;
    int GetHeight() const override { return height(); }
    void SetHeight(int height) override;
    int GetWindowState() const override;
    void SetWindowState(int state) override;
    bool GetCallLogging() const override;
    void SetCallLogging(bool on) override;
    int GetColumnWidth(const QString &path) const override;
    void SetColumnWidth(const QString &path, int width) override;

Q_SIGNALS:
    // The window has closed for good (Quit): the client ends.
    void closed();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void CreateMenus();
    void CreateConsole();
    void DockCallDisplay();
    void UndockCallDisplay();
    void DockPhone();
    void UndockPhone();
    void ShowCallMenu(bool onCallDisplay);
    void SetCallsPaneHeight(int height);
    int CallsPaneHeight() const;
    void InboundPop(int callId);
    void OutboundPop(int callId);
    void RunMacro(int macroId, int callId);
    void ShowNotBuiltYet(const QString &what);
    void ShowOptions();

    TdmLxXpTapi *m_telephony;
    TdmQelConfigCnt *m_settings;
    TdmQelHelpRouter *m_helpRouter;
    TdmLxAccCallHist *m_history;
    ILxCallPopHost *m_popHost = nullptr;

    TLxCallList *m_calls;
    TLxTelephone *m_telephone;
    TLxCallTracker *m_tracker;
    TLxCallActions *m_actions;
    TLxDialSelection *m_dialSelection;
    TLxCallHotkeys *m_callHotkeys;
    TfrmQelPhone *m_phone = nullptr;
    TfrmQelCalls *m_callDisplay;
    TLxTrayMode *m_tray = nullptr;
    QSplitter *m_splitter;
    QTabWidget *m_console;
    QWidget *m_phoneSite;
    QWidget *m_callsPane;
    QWidget *m_queueSite;
    TLxCallHistoryPage *m_historyPage;
    QMenu *m_trayMenu;
    QMenu *m_callHandling;
    QAction *m_sendToSeparator;
    QMenu *m_sendTo;
    QAction *m_textSizeSeparator;
    QAction *m_textSizeMenu;
    QActionGroup *m_textSizes;

    TLxTapiDevice *m_device = nullptr;
    bool m_quitting = false;
    bool m_placed = false;
    int m_callsPaneHeight = 100;
};
