#include "SwitchControlServer.h"

#include "SwitchCore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// A request longer than this is not one halcyte-sim sends.
constexpr qint64 MaxRequestBytes = 1 << 20;

bool peerIsThisUser(const QLocalSocket *socket)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == getuid();
}

class ControlListener : public QObject
{
public:
    explicit ControlListener(std::shared_ptr<SwitchCore> core)
        : m_core(std::move(core))
    {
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
            QLocalServer::removeServer(path);
        }
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        if (!m_server->listen(path))
            return m_server->errorString();
        QObject::connect(m_server, &QLocalServer::newConnection, this, [this] { accept(); });
        return QString();
    }

private:
    void accept()
    {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            if (!peerIsThisUser(socket)) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            QObject::connect(socket, &QLocalSocket::readyRead, this, [this, socket] { serve(socket); });
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void serve(QLocalSocket *socket)
    {
        while (socket->canReadLine()) {
            const QByteArray line = socket->readLine().trimmed();
            if (line.isEmpty())
                continue;
            QJsonParseError error;
            const QJsonDocument request = QJsonDocument::fromJson(line, &error);
            QJsonObject reply;
            if (error.error != QJsonParseError::NoError || !request.isObject())
                reply = {{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("The request is not a JSON object.")}};
            else
                reply = m_core->handleRequest(request.object());
            socket->write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
        }
        if (socket->bytesAvailable() > MaxRequestBytes)
            socket->abort();
    }

    std::shared_ptr<SwitchCore> m_core;
    QLocalServer *m_server = nullptr;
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
