#pragma once

#include <QStringList>

#include <memory>

class QApplication;
class QuitSignals;
class SingleInstanceGuard;
class TdmLxAccCallHist;
class TdmLxAccess;
class TdmQelConfigCnt;
class TdmQelHelpRouter;
class TdmLxXpTapi;
class TfrmQelClient;
class TLxHotkeyEngine;

// The client's start-up and shutdown: checks the machine, enforces a single
// instance, creates the application-wide modules in their fixed order and
// destroys them in reverse (the main window first, while the modules it
// saves into still exist).
class ClientStartup
{
public:
    ClientStartup();
    ~ClientStartup();

    ClientStartup(const ClientStartup &) = delete;
    ClientStartup &operator=(const ClientStartup &) = delete;

    // Runs the start-up sequence. Answers true when the client is running
    // and the event loop should be entered; false when the start ended (a
    // planned stop after a message, a second instance, a failure).
    bool start(const QStringList &arguments);

    // The whole life of the process: start(), the event loop until the main
    // window closes, shutdown. The exit code is always 0.
    static int run(QApplication &app);

    // Command-line recognition (arguments exclude the program name).
    static bool isRegistrationStart(const QStringList &arguments);
    static bool isCompactStart(const QStringList &arguments);

    // The two machine checks; each shows its "Critical Error" box and
    // answers false when the start must end.
    static bool checkDataAccess();
    static bool checkDialingLocation();

    TfrmQelClient *mainWindow() const { return m_mainWindow.get(); }
    TdmLxXpTapi *telephony() const { return m_telephony.get(); }
    TdmQelConfigCnt *settings() const { return m_settings.get(); }
    TLxHotkeyEngine *hotkeys() const { return m_hotkeys.get(); }

private:
    bool startModules(const QStringList &arguments);
    // A first run shows the configuration wizard; the start goes on only
    // when it is finished.
    bool passFirstRunGate();

    // In order of creation; destroyed in reverse.
    std::unique_ptr<SingleInstanceGuard> m_guard;
    std::unique_ptr<TdmQelConfigCnt> m_settings;
    std::unique_ptr<TdmLxAccess> m_access;
    std::unique_ptr<TdmQelHelpRouter> m_helpRouter;
    std::unique_ptr<TdmLxXpTapi> m_telephony;
    std::unique_ptr<TdmLxAccCallHist> m_history;
    std::unique_ptr<TLxHotkeyEngine> m_hotkeys;
    std::unique_ptr<TfrmQelClient> m_mainWindow;
    std::unique_ptr<QuitSignals> m_quitSignals;
};
