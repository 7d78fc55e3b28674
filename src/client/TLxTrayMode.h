#pragma once

#include <QObject>
#include <QPointer>

class QMenu;
class QSystemTrayIcon;
class QTimer;
class QWidget;

// Puts the main window into the notification area and back. Whether the
// desktop has a tray is decided at the moment of going there: with one
// (XEmbed or StatusNotifierItem hosts) the window hides and the icon
// shows; without one (GNOME, many Wayland sessions) the window only
// minimises, so it stays reachable from the task bar. If the tray host
// goes away while the window hides there, the window comes back.
class TLxTrayMode : public QObject
{
    Q_OBJECT

public:
    TLxTrayMode(QWidget *window, QMenu *menu, QObject *parent = nullptr);
    ~TLxTrayMode() override;

    // To the tray (or minimised) with true; back, shown and in front, with
    // false.
    void SetTrayMode(bool toTray);
    // True while the window hides in the tray.
    bool InTray() const { return m_inTray; }
    QSystemTrayIcon *Icon() const { return m_icon; }

private:
    void CheckTrayHost();

    QPointer<QWidget> m_window;
    QSystemTrayIcon *m_icon;
    QTimer *m_hostWatch;
    bool m_inTray = false;
};
