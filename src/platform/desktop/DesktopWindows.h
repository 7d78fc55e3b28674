#pragma once

#include "DesktopSession.h"

#include <QString>

// The window functions of the shell automation object, on the desktop's
// top-level application windows. Window handles are X window ids.
//
// FindWindowLike, ProcIdToHWnd and SetWindowStyle throw DesktopError
// (DesktopUnavailable without a display), which the automation layer
// passes to the script as the call's error.
class DesktopWindows
{
public:
    // session: the desktop to work on; nullptr for the process's own.
    explicit DesktopWindows(DesktopSession *session = nullptr);

    // The process id of the first window, topmost first, whose non-empty
    // title matches the pattern as a whole: "*" any run of characters, "?"
    // any one, everything else itself; with caseInsensitive both are
    // upper-cased first. 0 when none matches (or the matching window does
    // not name its process). Throws "Search string cannot be blank" for an
    // empty pattern.
    qint64 FindWindowLike(const QString &pattern, bool caseInsensitive = false);

    // The first top-level window of the process that is no dialog of
    // another window; 0 if none.
    WindowId ProcIdToHWnd(qint64 processId);

    // Applies a show command (SW_HIDE 0 ... SW_FORCEMINIMIZE 11) and returns
    // non-zero when the window was shown before (a minimised window counts
    // as shown). An unknown window or command changes nothing and gives 0.
    int SetWindowStyle(WindowId window, int showCommand);

    // Restores the window if it is minimised and makes it the active window;
    // true when it is. Never throws.
    bool AppActivate(WindowId window);

    // The window the user works in now, for a later AppActivate; 0 when no
    // window has the keyboard focus.
    WindowId ForegroundWindow();

    // The title pattern match of FindWindowLike.
    static bool titleMatches(const QString &title, const QString &pattern);

private:
    DesktopSession &session();

    DesktopSession *m_session;
};
