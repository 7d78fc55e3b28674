/*
 * Holds the event objects that the switch model queues and hands to the provider's callback, one
 * class for each telephony event interface. Each constructor moves the given pointer and copies
 * the other values into const members, and each getter returns its member as stored, so a listener
 * reading the event later on the event thread sees the values taken when it was raised. The one
 * exception is the hub event's call getter, which raises an error when no call was given. The call
 * state, notification, info-change and digit events also carry a callback instance; the media, hub
 * and address events carry none.
 */
#pragma once

#include "TapiEvents.h"

#include <memory>

// The event objects the simulated switch raises. Each is an immutable
// snapshot taken when the event happened; the call or address it names is
// kept alive by it.

class SwitchCallStateEvent : public ITCallStateEvent
{
public:
    // The state, cause and callback instance are stored exactly as given; nothing here checks that
    // the state and cause belong together.
    SwitchCallStateEvent(std::shared_ptr<ITCallInfo> call, CALL_STATE state,
                         CALL_STATE_EVENT_CAUSE cause, qint32 callbackInstance)
        : m_call(std::move(call)), m_state(state), m_cause(cause), m_callbackInstance(callbackInstance)
    {
    }

    std::shared_ptr<ITCallInfo> get_Call() const override { return m_call; }
    CALL_STATE get_State() const override { return m_state; }
    CALL_STATE_EVENT_CAUSE get_Cause() const override { return m_cause; }
    qint32 get_CallbackInstance() const override { return m_callbackInstance; }

private:
    const std::shared_ptr<ITCallInfo> m_call;
    const CALL_STATE m_state;
    const CALL_STATE_EVENT_CAUSE m_cause;
    const qint32 m_callbackInstance;
};

class SwitchCallNotificationEvent : public ITCallNotificationEvent
{
public:
    // The callback instance is fixed here when the event is built, so a later change to the line's
    // registration does not alter an event already queued.
    SwitchCallNotificationEvent(std::shared_ptr<ITCallInfo> call, CALL_NOTIFICATION_EVENT event,
                                qint32 callbackInstance)
        : m_call(std::move(call)), m_event(event), m_callbackInstance(callbackInstance)
    {
    }

    CALL_NOTIFICATION_EVENT get_Event() const override { return m_event; }
    std::shared_ptr<ITCallInfo> get_Call() const override { return m_call; }
    qint32 get_CallbackInstance() const override { return m_callbackInstance; }

private:
    const std::shared_ptr<ITCallInfo> m_call;
    const CALL_NOTIFICATION_EVENT m_event;
    const qint32 m_callbackInstance;
};

class SwitchCallMediaEvent : public ITCallMediaEvent
{
public:
    // Takes no callback instance, so a receiver cannot tell which registration a media event was
    // meant for.
    SwitchCallMediaEvent(std::shared_ptr<ITCallInfo> call, CALL_MEDIA_EVENT event)
        : m_call(std::move(call)), m_event(event)
    {
    }

    std::shared_ptr<ITCallInfo> get_Call() const override { return m_call; }
    CALL_MEDIA_EVENT get_Event() const override { return m_event; }

private:
    const std::shared_ptr<ITCallInfo> m_call;
    const CALL_MEDIA_EVENT m_event;
};

class SwitchCallHubEvent : public ITCallHubEvent
{
public:
    // Unlike the call events, the event kind comes first, and the call may be null for hub-wide
    // events such as a new or idle hub.
    SwitchCallHubEvent(CALLHUB_EVENT event, std::shared_ptr<ITCallHub> hub, std::shared_ptr<ITCallInfo> call)
        : m_event(event), m_hub(std::move(hub)), m_call(std::move(call))
    {
    }

    CALLHUB_EVENT get_Event() const override { return m_event; }
    std::shared_ptr<ITCallHub> get_CallHub() const override { return m_hub; }
    // Defined in SwitchEvents.cpp; it raises TAPI_E_NOITEMS when the event was built without a
    // call, so a listener never receives a null call from it.
    std::shared_ptr<ITCallInfo> get_Call() const override;

private:
    const CALLHUB_EVENT m_event;
    const std::shared_ptr<ITCallHub> m_hub;
    const std::shared_ptr<ITCallInfo> m_call;
};

class SwitchCallInfoChangeEvent : public ITCallInfoChangeEvent
{
public:
    // The cause tells which call information changed, so the receiver reads that item again from
    // the call rather than from the event.
    SwitchCallInfoChangeEvent(std::shared_ptr<ITCallInfo> call, CALLINFOCHANGE_CAUSE cause, qint32 callbackInstance)
        : m_call(std::move(call)), m_cause(cause), m_callbackInstance(callbackInstance)
    {
    }

    std::shared_ptr<ITCallInfo> get_Call() const override { return m_call; }
    CALLINFOCHANGE_CAUSE get_Cause() const override { return m_cause; }
    qint32 get_CallbackInstance() const override { return m_callbackInstance; }

private:
    const std::shared_ptr<ITCallInfo> m_call;
    const CALLINFOCHANGE_CAUSE m_cause;
    const qint32 m_callbackInstance;
};

class SwitchAddressEvent : public ITAddressEvent
{
public:
    // The address pointer keeps the line alive until every holder of the event lets it go, even
    // after delivery.
    SwitchAddressEvent(ADDRESS_EVENT event, std::shared_ptr<ITAddress> address)
        : m_event(event), m_address(std::move(address))
    {
    }

    ADDRESS_EVENT get_Event() const override { return m_event; }
    std::shared_ptr<ITAddress> get_Address() const override { return m_address; }

private:
    const ADDRESS_EVENT m_event;
    const std::shared_ptr<ITAddress> m_address;
};

class SwitchDigitDetectionEvent : public ITDigitDetectionEvent
{
public:
    // Each event carries a single digit; the mode and tick count are stored as given, with no
    // check that the digit suits the mode.
    SwitchDigitDetectionEvent(std::shared_ptr<ITCallInfo> call, QChar digit, qint32 mode,
                              qint32 tickCount, qint32 callbackInstance)
        : m_call(std::move(call)), m_digit(digit), m_mode(mode), m_tickCount(tickCount)
        , m_callbackInstance(callbackInstance)
    {
    }

    std::shared_ptr<ITCallInfo> get_Call() const override { return m_call; }
    QChar get_Digit() const override { return m_digit; }
    qint32 get_DigitMode() const override { return m_mode; }
    qint32 get_TickCount() const override { return m_tickCount; }
    qint32 get_CallbackInstance() const override { return m_callbackInstance; }

private:
    const std::shared_ptr<ITCallInfo> m_call;
    const QChar m_digit;
    const qint32 m_mode;
    const qint32 m_tickCount;
    const qint32 m_callbackInstance;
};

class SwitchDigitGenerationEvent : public ITDigitGenerationEvent
{
public:
    // The termination code and tick count are stored as given and are not interpreted here.
    SwitchDigitGenerationEvent(std::shared_ptr<ITCallInfo> call, qint32 termination,
                               qint32 tickCount, qint32 callbackInstance)
        : m_call(std::move(call)), m_termination(termination), m_tickCount(tickCount)
        , m_callbackInstance(callbackInstance)
    {
    }

    std::shared_ptr<ITCallInfo> get_Call() const override { return m_call; }
    qint32 get_GenerationTermination() const override { return m_termination; }
    qint32 get_TickCount() const override { return m_tickCount; }
    qint32 get_CallbackInstance() const override { return m_callbackInstance; }

private:
    const std::shared_ptr<ITCallInfo> m_call;
    const qint32 m_termination;
    const qint32 m_tickCount;
    const qint32 m_callbackInstance;
};
