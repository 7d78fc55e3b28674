#pragma once

// Runs call-pop scripts against the main window's current call. The main
// window decides which call is current and which script applies; the host
// only runs it. Until scripts are loaded the client has no host and pops
// do nothing.
class ILxCallPopHost
{
public:
    virtual ~ILxCallPopHost() = default;
    virtual void RunInboundPop(int callId) = 0;
    virtual void RunOutboundPop(int callId) = 0;
    // A call-pop macro chosen from "Send To" or by its hot key.
    virtual void RunMacro(int macroId, int callId) = 0;
};
