#pragma once

#include "DesktopSession.h"

#include <QDateTime>
#include <QObject>

class DesktopSession;
class ILxTelephone;

// "Call Dial Selected Text": dials the text selected in the application the
// user works in. The hot key notes that application's window; then, after
// the user has let go of the keys, the window is brought back, sent
// Ctrl+Insert to copy its selection, and what the copy put on the
// clipboard is dialed. A copy that changed nothing (no selection, or an
// application where Ctrl+Insert does not copy) dials nothing, rather than
// whatever was on the clipboard before.
//
// One request at a time: another press within half a minute of a request
// that has not finished is ignored.
class TLxDialSelection : public QObject
{
    Q_OBJECT

public:
    // session: the desktop to work on; nullptr for the process's own.
    TLxDialSelection(ILxTelephone *telephone, QObject *window, DesktopSession *session = nullptr,
                     QObject *parent = nullptr);

    // Whether a new request may start now.
    bool IsAutoDialAvail() const;
    // The hot key: notes the foreground window, clears the dial number and
    // posts WM_DIAL_SELECTION to the window; nothing when not available.
    void Request();
    // WM_DIAL_SELECTION: copies and dials, over the next moments.
    void Run();

    // The pauses, shortened by tests.
    void SetDelays(int beforeCopyMs, int afterCopyMs);

Q_SIGNALS:
    // The request ended; dialed is whether a call was placed.
    void finished(bool dialed);

private:
    void Copy();
    void DialCopied();
    void Finish(bool dialed);

    ILxTelephone *m_telephone;
    QObject *m_window;
    DesktopSession *m_session;
    WindowId m_target = 0;
    QDateTime m_started;
    int m_clipboardChanges = 0;
    int m_beforeCopyMs = 1500;
    int m_afterCopyMs = 250;
};
