#pragma once

#include "SwitchConfig.h"
#include "TapiProvider.h"

#include <QJsonObject>

#include <memory>

class SwitchControlServer;
class SwitchCore;

// The simulated office switch as a telephony service provider: the devices
// and lines of its configuration, a model of the calls between them and
// the outside world, and the control socket halcyte-sim drives it through.
class SimSwitch : public TapiProvider
{
public:
    // The file name the switch's lines report as their provider.
    static QString providerFileName();

    explicit SimSwitch(const SwitchConfig &config = SwitchConfig::defaults());
    ~SimSwitch() override;

    QString fileName() const override;
    // Starts the event thread and, when the configuration asks for it, the
    // control socket; a socket that cannot be opened leaves the switch
    // running without one (see controlError()).
    void start(TapiEventCallback raise) override;
    void stop() override;
    std::vector<std::shared_ptr<ITAddress>> addresses() const override;
    void setCallNotifications(const std::shared_ptr<ITAddress> &address,
                              bool monitor, bool owner, qint32 callbackInstance) override;

    // A far-side request, as the control socket takes it (see SwitchCore::handleRequest).
    QJsonObject request(const QJsonObject &request);

    // Where the control socket listens while started; empty when it does not.
    QString controlPath() const { return m_controlPath; }
    QString controlError() const { return m_controlError; }

private:
    std::shared_ptr<SwitchCore> m_core;
    std::unique_ptr<SwitchControlServer> m_control;
    QString m_controlPath;
    QString m_controlError;
};
