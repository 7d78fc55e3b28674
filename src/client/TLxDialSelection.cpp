/*
 * Runs the dial-selected-text request in steps spaced by single-shot timers: Request notes the
 * foreground window and posts an event, Run waits, Copy activates the window and sends the copy
 * keys, DialCopied dials the clipboard text, and Finish resets the state. A counter of clipboard
 * changes shows whether the copy put anything on the clipboard.
 */
#include "TLxDialSelection.h"

#include "ClientEvents.h"
#include "DesktopError.h"
#include "DesktopWindows.h"
#include "ILxTelephone.h"
#include "KeySender.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

TLxDialSelection::TLxDialSelection(ILxTelephone *telephone, QObject *window, DesktopSession *session,
                                   QObject *parent)
    : QObject(parent), m_telephone(telephone), m_window(window), m_session(session)
{
    // Every clipboard change is counted; Copy resets the counter.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { ++m_clipboardChanges; });
}

void TLxDialSelection::SetDelays(int beforeCopyMs, int afterCopyMs)
{
    m_beforeCopyMs = beforeCopyMs;
    m_afterCopyMs = afterCopyMs;
}

bool TLxDialSelection::IsAutoDialAvail() const
{
    // Idle means no run started and no window noted; a run started over 30 seconds ago counts as
    // abandoned, so a new request may replace it.
    if (!m_started.isValid() && !m_target)
        return true;
    return m_started.isValid() && m_started.secsTo(QDateTime::currentDateTime()) > 30;
}

void TLxDialSelection::Request()
{
    if (!IsAutoDialAvail())
        return;
    try {
        m_target = DesktopWindows(m_session).ForegroundWindow();
    } catch (const DesktopError &) {
        // With no window noted, Copy sends the keys to whatever window is in front.
        m_target = 0;
    }
    m_telephone->ClearDialNumber();
    QCoreApplication::postEvent(m_window, new QEvent(ClientEvents::WM_DIAL_SELECTION));
}

void TLxDialSelection::Run()
{
    // A copy under way (and not stuck for half a minute) is not started again.
    if (m_started.isValid() && m_started.secsTo(QDateTime::currentDateTime()) <= 30)
        return;
    m_started = QDateTime::currentDateTime();
    // The user may still hold the hot key's modifiers: let go first.
    QTimer::singleShot(m_beforeCopyMs, this, &TLxDialSelection::Copy);
}

void TLxDialSelection::Copy()
{
    try {
        DesktopWindows windows(m_session);
        if (m_target)
            windows.AppActivate(m_target);
        // Reset just before the keys are sent, so only changes made by this copy count.
        m_clipboardChanges = 0;
        KeySender(m_session).SendKeys(QStringLiteral("^{INS}"), true);
    } catch (const DesktopError &) {
        Finish(false);
        return;
    }
    QTimer::singleShot(m_afterCopyMs, this, &TLxDialSelection::DialCopied);
}

void TLxDialSelection::DialCopied()
{
    if (m_clipboardChanges == 0) {
        Finish(false);
        return;
    }
    // The request ends as dialed only when DialText reports that a call was placed.
    Finish(m_telephone->DialText(QGuiApplication::clipboard()->text()));
}

void TLxDialSelection::Finish(bool dialed)
{
    m_target = 0;
    m_started = QDateTime();
    Q_EMIT finished(dialed);
}
