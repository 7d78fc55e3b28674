#include "SingleInstanceGuard.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

namespace {
const QString ObjectPath = QStringLiteral("/Instance");
const QString InterfaceName = QStringLiteral("com.qelmark.Halcyte.Instance");
constexpr int ConnectTimeoutMs = 2000;
}

SingleInstanceGuard::SingleInstanceGuard(const QString &serviceName, QObject *parent)
    : QObject(parent)
    , m_serviceName(serviceName)
{
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    if (m_onBus) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(ObjectPath);
        bus.unregisterService(m_serviceName);
    }
}

bool SingleInstanceGuard::claim(const QStringList &arguments)
{
    // The lock file decides: it is one per user session whether or not the
    // processes share a bus. The primary instance then also owns the bus
    // name, so desktop tools and later starts can reach it there.
    m_lock = std::make_unique<QLockFile>(runtimePath(QStringLiteral(".lock")));
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        if (!activateOnBus(arguments))
            activateOnSocket(arguments);
        return m_primary = false;
    }
    if (!registerOnBus()) {
        // An instance that predates the lock owns the name: defer to it.
        m_lock.reset();
        activateOnBus(arguments);
        return m_primary = false;
    }
    listenOnSocket();
    return m_primary = true;
}

void SingleInstanceGuard::Activate(const QStringList &arguments)
{
    Q_EMIT activationRequested(arguments);
}

bool SingleInstanceGuard::registerOnBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return true;   // no bus: the lock and the socket suffice
    bus.registerObject(ObjectPath, this, QDBusConnection::ExportScriptableSlots);
    const auto reply = bus.interface()->registerService(m_serviceName, QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_onBus = true;
        return true;
    }
    bus.unregisterObject(ObjectPath);
    return !reply.isValid();
}

bool SingleInstanceGuard::activateOnBus(const QStringList &arguments)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(m_serviceName).value())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(m_serviceName, ObjectPath, InterfaceName,
                                                      QStringLiteral("Activate"));
    call << arguments;
    return bus.call(call, QDBus::Block, ConnectTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

QString SingleInstanceGuard::runtimePath(const QString &suffix) const
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QLatin1Char('/') + m_serviceName + suffix;
}

void SingleInstanceGuard::listenOnSocket()
{
    const QString socketPath = runtimePath(QStringLiteral(".socket"));
    QLocalServer::removeServer(socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->listen(socketPath);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                QDataStream in(peer);
                in.startTransaction();
                QStringList arguments;
                in >> arguments;
                if (in.commitTransaction())
                    Activate(arguments);
            });
        }
    });
}

void SingleInstanceGuard::activateOnSocket(const QStringList &arguments)
{
    // The primary instance may still be setting up its socket: retry briefly.
    QLocalSocket socket;
    for (int attempt = 0; attempt < 20; ++attempt) {
        socket.connectToServer(runtimePath(QStringLiteral(".socket")));
        if (socket.waitForConnected(ConnectTimeoutMs / 20))
            break;
        QThread::msleep(50);
    }
    if (socket.state() != QLocalSocket::ConnectedState)
        return;
    QDataStream out(&socket);
    out << arguments;
    socket.waitForBytesWritten(ConnectTimeoutMs);
    socket.disconnectFromServer();
}
