#include "SwitchControlServer.h"

#include "SwitchCore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QByteArray errorLine(const QString &message)
{
    const QJsonObject reply{{QStringLiteral("ok"), false}, {QStringLiteral("error"), message}};
    return QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n';
}

bool peerIsThisUser(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == getuid();
}

// Listens on its own socket rather than through QLocalServer, which stops
// listening for good the first time accepting a peer fails, as it does
// while the process has no file descriptor left.
class ControlListener : public QObject
{
public:
    explicit ControlListener(std::shared_ptr<SwitchCore> core)
        : m_core(std::move(core))
    {
    }

    ~ControlListener() override
    {
        if (m_fd < 0)
            return;
        ::close(m_fd);
        QFile::remove(m_path);
        if (m_reserve >= 0)
            ::close(m_reserve);
    }

    QString listen(const QString &path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile::setPermissions(QFileInfo(path).absolutePath(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (QFileInfo::exists(path)) {
            // Another switch may be serving this user; only a dead socket is removed.
            QLocalSocket probe;
            probe.connectToServer(path);
            if (probe.waitForConnected(500))
                return QStringLiteral("Another switch already listens at %1.").arg(path);
            QFile::remove(path);
        }

        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        if (name.size() >= qsizetype(sizeof address.sun_path))
            return QStringLiteral("The socket path %1 is too long.").arg(path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        // Only this user may connect: the socket gets no rights for anybody
        // else, in a folder only this user may enter.
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
            || ::chmod(name.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, SOMAXCONN) != 0) {
            const QString error = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return QStringLiteral("Cannot listen at %1: %2").arg(path, error);
        }
        m_fd = fd;
        m_path = path;
        m_reserve = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        m_notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
        QObject::connect(m_notifier, &QSocketNotifier::activated, this, [this] { acceptPending(); });
        return QString();
    }

private:
    void acceptPending()
    {
        for (;;) {
            const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd >= 0) {
                admit(fd);
                continue;
            }
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if ((errno == EMFILE || errno == ENFILE) && turnAwayOne())
                continue;
            return;
        }
    }

    // Out of descriptors: the waiting peer is accepted on the descriptor
    // kept in reserve and closed at once, so that it learns without waiting
    // and the queue does not keep the notifier firing. Without a reserve,
    // listening pauses for a moment instead. Answers whether a peer went
    // (false too when nobody was waiting: accepting fails for want of a
    // descriptor before it looks at the queue).
    bool turnAwayOne()
    {
        if (m_reserve >= 0) {
            ::close(m_reserve);
            const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            const int error = errno;
            if (fd >= 0)
                ::close(fd);
            m_reserve = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd >= 0)
                return true;
            if (error == EAGAIN || error == EWOULDBLOCK)
                return false;
        }
        m_notifier->setEnabled(false);
        QTimer::singleShot(100, this, [this] {
            if (m_reserve < 0)
                m_reserve = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            m_notifier->setEnabled(true);
        });
        return false;
    }

    void admit(int fd)
    {
        if (!peerIsThisUser(fd)) {
            ::close(fd);
            return;
        }
        if (m_connections >= SwitchControlServer::MaxConnections) {
            const QByteArray refusal = errorLine(
                QStringLiteral("The switch serves %1 control connections at once; try again later.")
                    .arg(SwitchControlServer::MaxConnections));
            // A new connection's send buffer is empty, so the line fits.
            [[maybe_unused]] const ssize_t sent = ::send(fd, refusal.constData(), size_t(refusal.size()), MSG_NOSIGNAL);
            ::close(fd);
            return;
        }
        auto *socket = new QLocalSocket(this);
        if (!socket->setSocketDescriptor(fd)) {
            ::close(fd);
            delete socket;
            return;
        }
        ++m_connections;
        // Qt stops reading the socket while this much waits unread, so a
        // line without its end takes no more memory than that.
        socket->setReadBufferSize(SwitchControlServer::MaxRequestBytes);
        QObject::connect(socket, &QLocalSocket::readyRead, this, [this, socket] { serve(socket); });
        QObject::connect(socket, &QLocalSocket::bytesWritten, this, [this, socket] { serve(socket); });
        QObject::connect(socket, &QLocalSocket::disconnected, this, [this, socket] { drop(socket); });
        QObject::connect(socket, &QLocalSocket::errorOccurred, this, [this, socket] { drop(socket); });
    }

    // Everything of a connection goes with it, replies not yet sent included.
    // Called once per connection: its signals are cut off first.
    void drop(QLocalSocket *socket)
    {
        socket->disconnect(this);
        --m_connections;
        socket->abort();
        socket->deleteLater();
    }

    void serve(QLocalSocket *socket)
    {
        // While the peer leaves its replies unread, its requests are left
        // unread too; it goes on when the replies are written.
        while (socket->bytesToWrite() < SwitchControlServer::MaxUnsentBytes && socket->canReadLine()) {
            const QByteArray line = socket->readLine().trimmed();
            if (line.isEmpty())
                continue;
            QJsonParseError error;
            const QJsonDocument request = QJsonDocument::fromJson(line, &error);
            if (error.error != QJsonParseError::NoError || !request.isObject()) {
                socket->write(errorLine(QStringLiteral("The request is not a JSON object.")));
                continue;
            }
            socket->write(QJsonDocument(m_core->handleRequest(request.object())).toJson(QJsonDocument::Compact) + '\n');
        }
        if (socket->canReadLine())
            return;
        if (socket->bytesAvailable() >= SwitchControlServer::MaxRequestBytes) {
            socket->write(errorLine(QStringLiteral("A request line is longer than %1 bytes.")
                                        .arg(SwitchControlServer::MaxRequestBytes)));
            socket->flush();
            drop(socket);
            return;
        }
        // Qt stops reading a socket whose buffer is full and looks again
        // only when the buffer is read through, which a partial line left in
        // it never is: reading is turned on again here.
        socket->setReadBufferSize(0);
        socket->setReadBufferSize(SwitchControlServer::MaxRequestBytes);
    }

    std::shared_ptr<SwitchCore> m_core;
    int m_fd = -1;
    QString m_path;
    int m_reserve = -1;   // a descriptor given up to turn a peer away
    QSocketNotifier *m_notifier = nullptr;
    int m_connections = 0;
};

} // namespace

SwitchControlServer::SwitchControlServer(std::shared_ptr<SwitchCore> core)
    : m_thread(std::make_unique<QThread>())
{
    m_thread->setObjectName(QStringLiteral("switch control"));
    auto *listener = new ControlListener(std::move(core));
    listener->moveToThread(m_thread.get());
    m_listener = listener;
    m_thread->start();
}

SwitchControlServer::~SwitchControlServer()
{
    QObject *listener = m_listener;
    QMetaObject::invokeMethod(listener, [listener] { delete listener; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

bool SwitchControlServer::listen(const QString &path)
{
    auto *listener = static_cast<ControlListener *>(m_listener);
    QMetaObject::invokeMethod(listener, [this, listener, path] { m_error = listener->listen(path); },
                              Qt::BlockingQueuedConnection);
    return m_error.isEmpty();
}

QString SwitchControlServer::defaultPath()
{
    const QString configured = qEnvironmentVariable("HALCYTE_SWITCH_SOCKET");
    if (!configured.isEmpty())
        return configured;
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/halcyte/switch.sock");
}
