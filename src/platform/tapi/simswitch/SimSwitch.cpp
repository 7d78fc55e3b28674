/*
 * Wraps the switch core as a provider. Construction builds the core from the configuration, start
 * and stop run the core and an optional control socket, and the remaining methods forward to the
 * core.
 */
#include "SimSwitch.h"

#include "SimAddress.h"
#include "SwitchControlServer.h"
#include "SwitchCore.h"
#include "TapiError.h"

#include <QCoreApplication>

QString SimSwitch::providerFileName()
{
    // One name serves both fileName and the core's creation, so the provider name the lines report
    // matches the provider's file name.
    return QStringLiteral("halcyte-simswitch.so");
}

SimSwitch::SimSwitch(const SwitchConfig &config)
    : m_core(SwitchCore::create(config, providerFileName()))
{
}

SimSwitch::~SimSwitch()
{
    stop();
}

QString SimSwitch::fileName() const
{
    return providerFileName();
}

void SimSwitch::start(TapiEventCallback raise)
{
    m_core->start(std::move(raise));
    // The control socket is opened only when the configuration enables it and a QCoreApplication
    // exists; the core runs either way.
    if (!m_core->config().controlSocket || !QCoreApplication::instance())
        return;
    m_control = std::make_unique<SwitchControlServer>(m_core);
    const QString path = SwitchControlServer::defaultPath();
    if (m_control->listen(path)) {
        m_controlPath = path;
        m_controlError.clear();
    } else {
        m_controlError = m_control->errorString();
        qWarning("The switch's control socket is not available: %s", qPrintable(m_controlError));
        // On failure the error text stays in m_controlError and the server is dropped, so the
        // switch keeps running without a socket.
        m_control.reset();
    }
}

void SimSwitch::stop()
{
    m_control.reset();
    m_controlPath.clear();
    m_core->stop();
}

std::vector<std::shared_ptr<ITAddress>> SimSwitch::addresses() const
{
    const auto &lines = m_core->addresses();
    return {lines.begin(), lines.end()};
}

void SimSwitch::setCallNotifications(const std::shared_ptr<ITAddress> &address,
                                     bool monitor, bool owner, qint32 callbackInstance)
{
    const auto line = std::dynamic_pointer_cast<SimAddress>(address);
    // Addresses of other providers fail the cast and are rejected with TAPI_E_INVALADDRESS.
    if (!line)
        TapiError::raise(TAPI_E_INVALADDRESS);
    m_core->setCallNotifications(*line, monitor, owner, callbackInstance);
}

QJsonObject SimSwitch::request(const QJsonObject &request)
{
    return m_core->handleRequest(request);
}
