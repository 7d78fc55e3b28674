#pragma once

class QObject;

// The receiver of call events (WM_CALL_EVENT): call tracking asks it
// whether a kind of event has an enabled procedure and posts the event to
// its window only then. Until call-event procedures are loaded the client
// uses one that answers "not enabled" to everything.
class ILxCallEventHandler
{
public:
    virtual ~ILxCallEventHandler() = default;
    // kind: ClientEvents::CallEventKind.
    virtual bool IsEventEnabled(int kind) const = 0;
    // The object the events are posted to; it owns each event it receives.
    virtual QObject *EventWindow() = 0;
};
