#pragma once

#include "ITCallInfo.h"

#include <memory>
#include <vector>

class SimCall;
class SwitchCore;

// The calls of the switch that belong together: both ends of an internal
// call, a conference's calls. Its members are kept by the switch core
// under the core's lock.
class SimCallHub : public ITCallHub, public std::enable_shared_from_this<SimCallHub>
{
public:
    SimCallHub(std::weak_ptr<SwitchCore> core, qint32 id);

    void Clear() override;
    std::vector<std::shared_ptr<ITCallInfo>> get_Calls() const override;
    qint32 get_NumCalls() const override;
    CALLHUB_STATE get_State() const override;

    qint32 id() const { return m_id; }

private:
    friend class SwitchCore;

    std::shared_ptr<SwitchCore> core() const;

    std::weak_ptr<SwitchCore> m_core;
    const qint32 m_id;
    std::vector<std::shared_ptr<SimCall>> m_calls;
};
