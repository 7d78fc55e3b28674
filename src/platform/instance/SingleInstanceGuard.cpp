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
    bool decided = false;
    const bool primary = claimOnBus(arguments, &decided);
    m_primary = decided ? primary : claimWithLockFile(arguments);
    return m_primary;
}

void SingleInstanceGuard::Activate(const QStringList &arguments)
{
    Q_EMIT activationRequested(arguments);
}

bool SingleInstanceGuard::claimOnBus(const QStringList &arguments, bool *decided)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;

    // Register the object first so the instance is reachable the moment it
    // owns the name; DoNotQueue makes the name an atomic test-and-set.
    bus.registerObject(ObjectPath, this, QDBusConnection::ExportScriptableSlots);
    const auto reply = bus.interface()->registerService(m_serviceName, QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_onBus = true;
        *decided = true;
        return true;
    }
    bus.unregisterObject(ObjectPath);
    if (!reply.isValid())
        return false;

    QDBusMessage call = QDBusMessage::createMethodCall(m_serviceName, ObjectPath, InterfaceName,
                                                      QStringLiteral("Activate"));
    call << arguments;
    bus.call(call, QDBus::Block, ConnectTimeoutMs);
    *decided = true;
    return false;
}

QString SingleInstanceGuard::runtimePath(const QString &suffix) const
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QLatin1Char('/') + m_serviceName + suffix;
}

bool SingleInstanceGuard::claimWithLockFile(const QStringList &arguments)
{
    m_lock = std::make_unique<QLockFile>(runtimePath(QStringLiteral(".lock")));
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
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
        return true;
    }

    // The primary instance may still be setting up its socket: retry briefly.
    QLocalSocket socket;
    for (int attempt = 0; attempt < 20; ++attempt) {
        socket.connectToServer(runtimePath(QStringLiteral(".socket")));
        if (socket.waitForConnected(ConnectTimeoutMs / 20))
            break;
        QThread::msleep(50);
    }
    if (socket.state() == QLocalSocket::ConnectedState) {
        QDataStream out(&socket);
        out << arguments;
        socket.waitForBytesWritten(ConnectTimeoutMs);
        socket.disconnectFromServer();
    }
    m_lock.reset();
    return false;
}
