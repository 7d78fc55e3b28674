#include "SimSwitchPlugin.h"

#include "SimSwitch.h"
#include "TapiError.h"

std::shared_ptr<TapiProvider> SimSwitchPlugin::createProvider()
{
    try {
        return std::make_shared<SimSwitch>(SwitchConfig::load());
    } catch (const SwitchConfigError &error) {
        // Reported by the service when no provider starts at all.
        throw TapiError(E_FAIL, QString::fromUtf8(error.what()));
    }
}
