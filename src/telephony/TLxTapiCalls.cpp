#include "TLxTapiCalls.h"

#include "ITCallInfo.h"
#include "TapiReads.h"

namespace {

qint32 trunkOf(const std::shared_ptr<ITCallInfo> &callInfo)
{
    if (!callInfo)
        return -1;
    return TapiReads::orFallback([&] { return callInfo->get_CallInfoLong(CIL_TRUNK); }, qint32(-1));
}

} // namespace

int TLxTapiCalls::IndexOf(const std::shared_ptr<ITCallInfo> &callInfo) const
{
    const qint32 trunk = trunkOf(callInfo);
    for (int i = 0; i < Count(); ++i) {
        const auto &candidate = Items(i)->CallInfo();
        if (candidate && candidate == callInfo)
            return i;
        if (trunk > 0 && trunkOf(candidate) == trunk)
            return i;
    }
    return -1;
}
