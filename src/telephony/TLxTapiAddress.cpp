/*
 * Fills an address item from a service address and reads its name. Capability reads here pass
 * TapiError on to the caller, while the name read falls back to an empty string.
 */
#include "TLxTapiAddress.h"

#include "TapiReads.h"

void TLxTapiAddress::InitFromAddress(const std::shared_ptr<ITAddress> &address)
{
    auto capabilities = TapiReads::capabilitiesOf(address);
    const qint32 addressId = capabilities->get_AddressCapability(AC_ADDRESSID);

    bool canMakeCall = false;
    if (quint32(capabilities->get_AddressCapability(AC_ADDRESSFEATURES)) & LINEADDRFEATURE_MAKECALL)
        canMakeCall = quint32(capabilities->get_AddressCapability(AC_CALLFEATURES1)) & LINECALLFEATURE_DIAL;

    // All reads come before the first assignment, so a TapiError from any of them leaves the item
    // as it was; m_owner is never touched here.
    m_addressId = addressId;
    m_address = address;
    m_capabilities = std::move(capabilities);
    m_canMakeCall = canMakeCall;
    m_hide = false;
    m_internal = false;
}

QString TLxTapiAddress::AddressName() const
{
    if (!m_address)
        return {};
    return TapiReads::orFallback([this] { return m_address->get_AddressName(); }, QString());
}
