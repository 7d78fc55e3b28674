#pragma once

#include "ClientEvents.h"

#include <QHash>
#include <QObject>

#include <memory>

class ILxCallEventHandler;
class ILxCallLog;
class ITCallInfoChangeEvent;
class ITCallNotificationEvent;
class ITCallStateEvent;
class QTimer;
class TdmQelConfigCnt;
class TLxCallList;
class TLxTapiCall;

// Turns the telephony wrapper's call events into the call list: adds calls
// as they are reported, follows each call's state and timing, logs it when
// it ends and removes it. At the right moments it posts the call pops
// (WM_POP_INBOUND, WM_POP_OUTBOUND) to the pop target and the call events
// (WM_CALL_EVENT) to the call-event handler.
//
// Nothing runs inside a handler but the model update: pops and call events
// are posted and run after the handler returns, so the service that waits
// for the handler is never held up by a script. The "Auto-Pop" settings are
// read when a state change needs them.
class TLxCallTracker : public QObject
{
    Q_OBJECT

public:
    TLxCallTracker(TLxCallList *calls, TdmQelConfigCnt *settings, QObject *popTarget, QObject *parent = nullptr);
    ~TLxCallTracker() override;

    // nullptr: no kind of call event is enabled.
    void SetCallEventHandler(ILxCallEventHandler *handler) { m_eventHandler = handler; }
    // nullptr: ended calls are not logged.
    void SetCallLog(ILxCallLog *log) { m_callLog = log; }

    void OnCallNotify(const std::shared_ptr<ITCallNotificationEvent> &event);
    void OnCallState(const std::shared_ptr<ITCallStateEvent> &event);
    void OnCallInfoChange(const std::shared_ptr<ITCallInfoChangeEvent> &event);

    // Whether a delayed offer pop is waiting for the call.
    bool OfferPopPending(int callId) const { return m_offerTimers.contains(callId); }

private:
    void PostCallEvent(ClientEvents::CallEventKind kind, const TLxTapiCall &call);
    void PostPop(QEvent::Type type, int callId);
    // Pops at once with "Auto-Pop Offer", otherwise after "Auto-Pop
    // OfferDelay" seconds, once per call whatever the settings do meanwhile.
    void ScheduleOfferPop(int callId);
    void PostInboundPopOnAnswer(int callId);

    TLxCallList *m_calls;
    TdmQelConfigCnt *m_settings;
    QObject *m_popTarget;
    ILxCallEventHandler *m_eventHandler = nullptr;
    ILxCallLog *m_callLog = nullptr;
    QHash<int, QTimer *> m_offerTimers;
};
