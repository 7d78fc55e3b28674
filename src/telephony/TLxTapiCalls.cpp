/*
 * Finds a live call in the list by identity, or else by the same address and trunk. Trunk and
 * address are read with fallbacks, so an unreadable value never throws out of the search.
 */
#include "TLxTapiCalls.h"

#include "ITCallInfo.h"
#include "TapiReads.h"

namespace {

qint32 trunkOf(const std::shared_ptr<ITCallInfo> &callInfo)
{
    // -1 for a null or unreadable trunk; IndexOf never matches on it, because it matches trunks
    // only above 0.
    if (!callInfo)
        return -1;
    return TapiReads::orFallback([&] { return callInfo->get_CallInfoLong(CIL_TRUNK); }, qint32(-1));
}

std::shared_ptr<ITAddress> addressOf(const std::shared_ptr<ITCallInfo> &callInfo)
{
    return TapiReads::orFallback([&] { return callInfo->get_Address(); }, std::shared_ptr<ITAddress>());
}

} // namespace

int TLxTapiCalls::IndexOf(const std::shared_ptr<ITCallInfo> &callInfo) const
{
    if (!callInfo)
        return -1;
    const qint32 trunk = trunkOf(callInfo);
    // With trunk 0 or below, or no readable address, only the identity test can match.
    const auto address = trunk > 0 ? addressOf(callInfo) : nullptr;
    for (int i = 0; i < Count(); ++i) {
        const auto &candidate = Items(i)->CallInfo();
        if (candidate == callInfo)
            return i;
        if (address && candidate && trunkOf(candidate) == trunk && addressOf(candidate) == address)
            return i;
    }
    return -1;
}
