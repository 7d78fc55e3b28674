#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLockFile;

// Makes sure one copy of the client runs per user session.
//
// The first process to call claim() becomes the primary instance: it holds
// a lock file in the user's runtime folder, listens on a local socket beside
// it and owns the well-known name on the D-Bus session bus when there is
// one; it hears activationRequested() whenever a later start is refused. A later process's claim() hands its
// command line to the primary instance, which is raised, and answers false:
// that process then ends with exit code 0.
class SingleInstanceGuard : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.qelmark.Halcyte.Instance")

public:
    // serviceName is the bus name and the stem of the fallback files; tests
    // pass their own.
    explicit SingleInstanceGuard(const QString &serviceName = QStringLiteral("com.qelmark.Halcyte"),
                                 QObject *parent = nullptr);
    ~SingleInstanceGuard() override;

    // True when this process is now the primary instance.
    bool claim(const QStringList &arguments);

    bool isPrimary() const { return m_primary; }

public Q_SLOTS:
    // Called over the bus (or the socket) by a refused start.
    Q_SCRIPTABLE void Activate(const QStringList &arguments);

Q_SIGNALS:
    void activationRequested(const QStringList &arguments);

private:
    bool registerOnBus();
    bool activateOnBus(const QStringList &arguments);
    void listenOnSocket();
    void activateOnSocket(const QStringList &arguments);
    QString runtimePath(const QString &suffix) const;

    QString m_serviceName;
    bool m_primary = false;
    bool m_onBus = false;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
