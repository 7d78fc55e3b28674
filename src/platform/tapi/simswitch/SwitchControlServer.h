#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QThread;
class SwitchCore;

// The switch's end of the control socket that halcyte-sim talks to.
//
// It listens on a local socket that only this user may open, refuses peers
// that run as another user (checked with the socket's peer credentials),
// and answers each request line (one JSON object) with one reply line. It
// runs on a thread of its own; requests are switch operations, which never
// wait for the switch's event thread, so the socket stays responsive while
// the application is busy handling an event.
class SwitchControlServer
{
public:
    explicit SwitchControlServer(std::shared_ptr<SwitchCore> core);
    ~SwitchControlServer();

    SwitchControlServer(const SwitchControlServer &) = delete;
    SwitchControlServer &operator=(const SwitchControlServer &) = delete;

    // Starts listening at path. Answers false, with errorString() set, when
    // the path is taken by a switch that answers, or cannot be used.
    bool listen(const QString &path);
    QString errorString() const { return m_error; }

    // HALCYTE_SWITCH_SOCKET, else <runtime folder>/halcyte/switch.sock.
    static QString defaultPath();

private:
    std::unique_ptr<QThread> m_thread;
    QObject *m_listener = nullptr;   // lives on m_thread
    QString m_error;
};
