#pragma once

#include "TapiProvider.h"

#include <QObject>

// The simulated switch as a provider plugin. Each provider it creates reads
// the switch configuration (SwitchConfig::load) afresh.
class SimSwitchPlugin : public QObject, public TapiProviderFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TapiProviderFactory_iid FILE "simswitch.json")
    Q_INTERFACES(TapiProviderFactory)

public:
    std::shared_ptr<TapiProvider> createProvider() override;
};
