/*
 * Connects to a simulated switch's local control socket and swaps one compact JSON object per line
 * with it. The constructor connects and each request blocks. Any failure is thrown as a SimError
 * naming the socket path.
 */
#include "SwitchClient.h"

#include "SimError.h"

#include <QFileInfo>
#include <QJsonDocument>

namespace {

constexpr int TimeoutMs = 10000;

} // namespace

SwitchClient::SwitchClient(const QString &path)
    : m_path(path)
{
    // Checking the file first gives a clearer message when no switch has created its socket than a
    // refused connection would.
    if (!QFileInfo::exists(path))
        throw SimError(QStringLiteral("No switch is running: %1 does not exist. Start the client first.").arg(path));
    m_socket.connectToServer(path);
    if (!m_socket.waitForConnected(TimeoutMs))
        throw SimError(QStringLiteral("No switch is listening at %1: %2").arg(path, m_socket.errorString()));
}

QJsonObject SwitchClient::request(const QJsonObject &request)
{
    // Compact JSON holds no newline, so the appended '\n' ends the request. The reply is read back
    // the same way, one line.
    m_socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    if (!m_socket.waitForBytesWritten(TimeoutMs))
        throw SimError(QStringLiteral("The switch at %1 did not take the request: %2").arg(m_path, m_socket.errorString()));
    // A wait may deliver only part of a line, so this loops. Each wait gets its own TimeoutMs, so
    // a slow answer can take longer than that in total.
    while (!m_socket.canReadLine()) {
        if (!m_socket.waitForReadyRead(TimeoutMs))
            throw SimError(QStringLiteral("The switch at %1 did not answer: %2").arg(m_path, m_socket.errorString()));
    }
    const QJsonDocument reply = QJsonDocument::fromJson(m_socket.readLine());
    if (!reply.isObject())
        throw SimError(QStringLiteral("The switch at %1 answered something that is not JSON.").arg(m_path));
    return reply.object();
}
