#include "SwitchEvents.h"

#include "TapiError.h"

std::shared_ptr<ITCallInfo> SwitchCallHubEvent::get_Call() const
{
    // Hub-wide events (a new or idle hub) concern no single call.
    if (!m_call)
        TapiError::raise(TAPI_E_NOITEMS);
    return m_call;
}
