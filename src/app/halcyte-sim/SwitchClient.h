#pragma once

#include <QJsonObject>
#include <QLocalSocket>

// A connection to the control socket of a running simulated switch.
class SwitchClient
{
public:
    // Connects to the socket at path; throws SimError when no switch answers.
    explicit SwitchClient(const QString &path);

    // Sends one request and answers the switch's reply. Throws SimError
    // when the connection fails.
    QJsonObject request(const QJsonObject &request);

private:
    QLocalSocket m_socket;
    QString m_path;
};
