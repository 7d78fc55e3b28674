#include "DesktopWindows.h"

#include <QList>

namespace {

// Windows' show commands and what each asks of the desktop, in order.
QList<WindowCommand> commandsFor(int showCommand)
{
    using C = WindowCommand;
    switch (showCommand) {
    case 0: return {C::Hide};                       // SW_HIDE
    case 1:                                         // SW_SHOWNORMAL
    case 9:                                         // SW_RESTORE
    case 10: return {C::Restore, C::Show};          // SW_SHOWDEFAULT
    case 2:                                         // SW_SHOWMINIMIZED
    case 6:                                         // SW_MINIMIZE
    case 7:                                         // SW_SHOWMINNOACTIVE
    case 11: return {C::Minimize};                  // SW_FORCEMINIMIZE
    case 3: return {C::Maximize};                   // SW_SHOWMAXIMIZED
    case 4: return {C::Restore, C::Show};           // SW_SHOWNOACTIVATE
    case 5:                                         // SW_SHOW
    case 8: return {C::Show};                       // SW_SHOWNA
    default: return {};
    }
}

// The commands that also make the window the active one.
bool activates(int showCommand)
{
    return showCommand == 1 || showCommand == 3 || showCommand == 5 || showCommand == 9 || showCommand == 10;
}

} // namespace

DesktopWindows::DesktopWindows(DesktopSession *session) : m_session(session) {}

DesktopSession &DesktopWindows::session()
{
    return m_session ? *m_session : DesktopSession::shared();
}

bool DesktopWindows::titleMatches(const QString &title, const QString &pattern)
{
    // Greedy match with one backtrack point: the last "*" seen.
    qsizetype t = 0, p = 0, starP = -1, starT = 0;
    while (t < title.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && (pattern[p] == QLatin1Char('?') || pattern[p] == title[t])) {
            ++p;
            ++t;
        } else if (starP >= 0) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

qint64 DesktopWindows::FindWindowLike(const QString &pattern, bool caseInsensitive)
{
    if (pattern.isEmpty())
        throw DesktopError(QStringLiteral("Search string cannot be blank"));
    const QString wanted = caseInsensitive ? pattern.toUpper() : pattern;
    for (const DesktopWindow &window : session().topLevelWindows()) {
        if (window.title.isEmpty())
            continue;
        if (titleMatches(caseInsensitive ? window.title.toUpper() : window.title, wanted))
            return window.pid;
    }
    return 0;
}

WindowId DesktopWindows::ProcIdToHWnd(qint64 processId)
{
    if (processId <= 0)
        return 0;
    for (const DesktopWindow &window : session().topLevelWindows()) {
        if (window.pid == processId && !window.hasOwner)
            return window.id;
    }
    return 0;
}

int DesktopWindows::SetWindowStyle(WindowId window, int showCommand)
{
    const QList<WindowCommand> commands = commandsFor(showCommand);
    if (commands.isEmpty())
        return 0;
    DesktopSession &desktop = session();
    const std::optional<bool> wasVisible = desktop.isWindowVisible(window);
    if (!wasVisible)
        return 0;
    for (WindowCommand command : commands)
        desktop.applyWindowCommand(window, command);
    if (activates(showCommand))
        desktop.activateWindow(window);
    return *wasVisible ? 1 : 0;
}

bool DesktopWindows::AppActivate(WindowId window)
{
    try {
        return session().activateWindow(window);
    } catch (const DesktopUnavailable &error) {
        DesktopSession::reportUnavailable(error, QStringLiteral("Error"));
    } catch (const DesktopError &) {
    }
    return false;
}

WindowId DesktopWindows::ForegroundWindow()
{
    return session().activeWindow();
}
