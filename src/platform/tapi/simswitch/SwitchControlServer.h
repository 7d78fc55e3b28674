#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QThread;
class SwitchCore;

// The switch's end of the control socket that halcyte-sim talks to.
//
// It listens on a local socket that only this user may open, refuses peers
// that run as another user (checked with the socket's peer credentials),
// and answers each request line (one JSON object) with one reply line. A
// peer cannot make it hold more than a bounded amount of memory (see the
// limits below), and it keeps listening while the process is out of file
// descriptors, turning peers away until descriptors are free again. It
// runs on a thread of its own; requests are switch operations, which never
// wait for the switch's event thread, so the socket stays responsive while
// the application is busy handling an event.
class SwitchControlServer
{
public:
    // Control connections served at once; one more is told so and closed.
    static constexpr int MaxConnections = 32;
    // A request line longer than this is answered with an error, and the
    // connection closed.
    static constexpr qint64 MaxRequestBytes = 256 * 1024;
    // While more replies than this wait to be sent on a connection, no more
    // of its requests are read.
    static constexpr qint64 MaxUnsentBytes = 1024 * 1024;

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
