/*
 * Declares the line address of the simulated switch. One object answers the address, capability
 * and translation interfaces, and it is created with fixed ids and a weak link to the switch core.
 */
#pragma once

#include "ITAddress.h"
#include "SwitchConfig.h"

#include <memory>

class SwitchCore;

// One line of the simulated switch, as the telephony interfaces show it.
// Its configuration never changes; its live state (calls, message waiting)
// is kept by the switch core under the core's lock.
class SimAddress : public ITAddress, public ITAddressCapabilities, public ITAddressTranslation,
                   public std::enable_shared_from_this<SimAddress>
{
public:
    // lineId, addressId and permanentDeviceId are only stored and reported back as capabilities;
    // providerName is what get_ServiceProviderName returns.
    SimAddress(std::weak_ptr<SwitchCore> core, const SwitchLineConfig &line,
               qint32 permanentDeviceId, qint32 lineId, qint32 addressId,
               const QString &providerName);

    QString get_AddressName() const override;
    QString get_ServiceProviderName() const override;
    QString get_DialableAddress() const override;
    ADDRESS_STATE get_State() const override;
    std::shared_ptr<ITBasicCallControl> CreateCall(const QString &destination, qint32 addressType,
                                                   qint32 mediaTypes) override;
    std::vector<std::shared_ptr<ITCallInfo>> get_Calls() const override;
    bool get_MessageWaiting() const override;
    void put_MessageWaiting(bool on) override;

    qint32 get_AddressCapability(ADDRESS_CAPABILITY capability) const override;
    QString get_AddressCapabilityString(ADDRESS_CAPABILITY_STRING capability) const override;

    std::shared_ptr<ITAddressTranslationInfo> TranslateAddress(const QString &addressToTranslate,
                                                               qint32 card, qint32 translateOptions) override;

    const SwitchLineConfig &line() const { return m_line; }
    qint32 permanentDeviceId() const { return m_permanentDeviceId; }
    // Both tests are true when any bit of the given mask is set in the configured features, so a
    // mask of several features tests for at least one of them.
    bool hasCallFeature(quint32 feature) const { return (m_line.callFeatures & feature) != 0; }
    bool hasAddressFeature(quint32 feature) const { return (m_line.addressFeatures & feature) != 0; }

private:
    // Locks m_core and throws E_UNEXPECTED when the switch core no longer exists.
    std::shared_ptr<SwitchCore> core() const;

    std::weak_ptr<SwitchCore> m_core;
    const SwitchLineConfig m_line;
    const qint32 m_permanentDeviceId;
    const qint32 m_lineId;
    const qint32 m_addressId;
    const QString m_providerName;
};
