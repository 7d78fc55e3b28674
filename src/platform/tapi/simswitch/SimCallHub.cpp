/*
 * A call hub of the simulated switch forwards Clear and every query to the switch core, which
 * keeps the member list. Each query asks the core again, so the count and state reflect the moment
 * of the call.
 */
#include "SimCallHub.h"

#include "SimCall.h"
#include "SwitchCore.h"
#include "TapiError.h"

SimCallHub::SimCallHub(std::weak_ptr<SwitchCore> core, qint32 id)
    : m_core(std::move(core))
    , m_id(id)
{
}

std::shared_ptr<SwitchCore> SimCallHub::core() const
{
    std::shared_ptr<SwitchCore> core = m_core.lock();
    if (!core)
        throw TapiError(E_UNEXPECTED, QStringLiteral("The telephony service has shut down."));
    return core;
}

void SimCallHub::Clear()
{
    core()->clearHub(*this);
}

std::vector<std::shared_ptr<ITCallInfo>> SimCallHub::get_Calls() const
{
    const auto calls = core()->hubCalls(*this);
    return {calls.begin(), calls.end()};
}

qint32 SimCallHub::get_NumCalls() const
{
    return qint32(core()->hubCalls(*this).size());
}

CALLHUB_STATE SimCallHub::get_State() const
{
    // An empty hub reads as idle.
    return core()->hubCalls(*this).empty() ? CHS_IDLE : CHS_ACTIVE;
}
