/*
 * Decides what happens to a call that a transfer or conference dialog placed once the dialog lets
 * it go. drop hangs the call up. handOver then passes it to the host only if isLive still finds it
 * under way.
 */
#include "ConsultationCalls.h"

#include "ILxCallDialogHost.h"
#include "ITCallInfo.h"
#include "TapiError.h"

namespace ConsultationCalls {

bool isLive(const std::shared_ptr<ITCallInfo> &call)
{
    if (!call)
        return false;
    try {
        const CALL_STATE state = call->get_CallState();
        return state != CS_IDLE && state != CS_DISCONNECTED;
    } catch (const TapiError &) {
        return false;
    }
}

void handOver(ILxCallDialogHost *host, const std::shared_ptr<ITCallInfo> &call,
              const std::shared_ptr<ITBasicCallControl> &control, const QString &dialedNumber)
{
    if (isLive(call))
        host->AdoptCall(call, control, dialedNumber);
}

void drop(ILxCallDialogHost *host, const std::shared_ptr<ITCallInfo> &call,
          const std::shared_ptr<ITBasicCallControl> &control, const QString &dialedNumber)
{
    try {
        if (control)
            control->Disconnect(DC_NORMAL);
    } catch (const TapiError &) {
    }
    // This runs even after a failed Disconnect, so a call the hang-up did not end still reaches
    // the call list.
    handOver(host, call, control, dialedNumber);
}

} // namespace ConsultationCalls
