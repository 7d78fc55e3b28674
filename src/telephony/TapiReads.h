#pragma once

#include "ITAddress.h"
#include "TapiError.h"

#include <memory>

// Small helpers for reading from the telephony interfaces the way the
// model does: either a read must succeed (and its TapiError propagates) or
// a failed read quietly gives a fallback.
namespace TapiReads {

// The capabilities interface of an address; throws when it has none.
inline std::shared_ptr<ITAddressCapabilities> capabilitiesOf(const std::shared_ptr<ITAddress> &address)
{
    auto capabilities = std::dynamic_pointer_cast<ITAddressCapabilities>(address);
    if (!capabilities)
        throw TapiError(E_NOINTERFACE, QStringLiteral("The address offers no capabilities."));
    return capabilities;
}

// read() when it succeeds, fallback when it throws TapiError.
template<typename Read, typename T>
auto orFallback(Read read, T fallback) -> decltype(read())
{
    try {
        return read();
    } catch (const TapiError &) {
        return fallback;
    }
}

} // namespace TapiReads
