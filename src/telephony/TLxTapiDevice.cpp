/*
 * Fills a device from one of its addresses. The ids must be readable; the description comes from
 * the provider file's version strings when the locator finds that file; the two specific texts
 * fall back to empty.
 */
#include "TLxTapiDevice.h"

#include "FileVersionInfo.h"
#include "TapiReads.h"

void TLxTapiDevice::InitFromAddress(const std::shared_ptr<ITAddress> &address,
                                    const ProviderFileLocator &locateProvider)
{
    const auto capabilities = TapiReads::capabilitiesOf(address);
    // The ids and the provider name have no fallback. A failure ends the call with the device
    // partly filled, for example with m_permanentId set when the line id read throws.
    m_permanentId = capabilities->get_AddressCapability(AC_PERMANENTDEVICEID);
    m_lineId = capabilities->get_AddressCapability(AC_LINEID);

    m_provider = address->get_ServiceProviderName();

    const QString providerPath = locateProvider ? locateProvider(m_provider) : QString();
    const QString description = providerPath.isEmpty() ? QString() : ReadFileVersionStrings(providerPath).description;
    // With no locator, a file that is not found, or an empty FileDescription, the description
    // becomes the provider name.
    m_description = description.isEmpty() ? m_provider : description;

    m_providerSpecific = TapiReads::orFallback(
        [&] { return capabilities->get_AddressCapabilityString(ACS_PROVIDERSPECIFIC); }, QString());
    m_switchSpecific = TapiReads::orFallback(
        [&] { return capabilities->get_AddressCapabilityString(ACS_SWITCHSPECIFIC); }, QString());
}
