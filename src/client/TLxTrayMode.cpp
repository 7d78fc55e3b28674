/*
 * Switches the main window between normal display and a hidden state behind a tray icon, choosing
 * at each request by QSystemTrayIcon::isSystemTrayAvailable(). While the window is hidden there, a
 * two-second timer polls for the tray host and restores the window once the host is gone.
 */
#include "TLxTrayMode.h"

#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

// The tray icon takes the window's icon as it is when this object is built.
TLxTrayMode::TLxTrayMode(QWidget *window, QMenu *menu, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_icon(new QSystemTrayIcon(window->windowIcon(), this))
    , m_hostWatch(new QTimer(this))
{
    m_icon->setContextMenu(menu);
    m_icon->setToolTip(QGuiApplication::applicationDisplayName());
    // A StatusNotifierItem host sends only Trigger; an XEmbed tray sends
    // DoubleClick too: both bring the window back.
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            SetTrayMode(false);
    });
    // Qt says nothing when the tray host leaves; while hidden there, look.
    m_hostWatch->setInterval(2000);
    connect(m_hostWatch, &QTimer::timeout, this, &TLxTrayMode::CheckTrayHost);
}

TLxTrayMode::~TLxTrayMode() = default;

void TLxTrayMode::SetTrayMode(bool toTray)
{
    // m_window is a QPointer, so once the window is destroyed every call does nothing.
    if (!m_window)
        return;
    if (toTray && QSystemTrayIcon::isSystemTrayAvailable()) {
        m_inTray = true;
        m_icon->show();
        m_window->hide();
        m_hostWatch->start();
        return;
    }
    // Both the restore and the no-tray fallback stop the watch and hide the icon.
    m_inTray = false;
    m_hostWatch->stop();
    m_icon->hide();
    if (toTray) {
        m_window->showMinimized();
        return;
    }
    // A minimised window needs showNormal to come back; raise and activateWindow then bring it to
    // the front.
    if (m_window->isMinimized())
        m_window->showNormal();
    else
        m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void TLxTrayMode::CheckTrayHost()
{
    if (m_inTray && !QSystemTrayIcon::isSystemTrayAvailable())
        SetTrayMode(false);
}
