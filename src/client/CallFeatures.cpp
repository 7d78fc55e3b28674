/*
 * Reads a call's address features and its state through the telephony wrappers, turning a missing
 * object or a TapiError into an empty answer. allows combines the two answers, so it answers false
 * whenever either one cannot be read.
 */
#include "CallFeatures.h"

#include "ITCallInfo.h"
#include "TLxTapiCall.h"
#include "TapiReads.h"

#include <algorithm>

namespace CallFeatures {

std::optional<quint32> features(const TLxTapiCall &call)
{
    const auto capabilities = call.GetAddressCapabilities();
    if (!capabilities)
        return std::nullopt;
    try {
        return quint32(capabilities->get_AddressCapability(AC_CALLFEATURES1));
    } catch (const TapiError &) {
        return std::nullopt;
    }
}

std::optional<int> state(const TLxTapiCall &call)
{
    const auto info = call.CallInfo();
    if (!info)
        return std::nullopt;
    try {
        return int(info->get_CallState());
    } catch (const TapiError &) {
        return std::nullopt;
    }
}

bool allows(const TLxTapiCall &call, std::initializer_list<quint32> masks, std::initializer_list<int> states)
{
    const std::optional<quint32> have = features(call);
    if (!have)
        return false;
    // A mask passes only when all its bits are present. With features 0x6, mask 0x3 fails and mask
    // 0x2 passes. An empty mask list always answers false.
    const bool featured = std::any_of(masks.begin(), masks.end(), [&](quint32 mask) { return (*have & mask) == mask; });
    if (!featured)
        return false;
    const std::optional<int> now = state(call);
    // An unreadable state, or an empty list of states, answers false.
    return now && std::find(states.begin(), states.end(), *now) != states.end();
}

} // namespace CallFeatures
