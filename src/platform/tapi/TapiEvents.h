#pragma once

#include "TapiConstants.h"

#include <QString>

#include <memory>

class ITAddress;
class ITCallHub;
class ITCallInfo;

// The base of every event object. An event object offers the interface of
// its kind; ask for it with std::dynamic_pointer_cast, which answers null
// when the object does not offer it.
class IEventObject
{
public:
    virtual ~IEventObject() = default;
};

// The getters of an event object throw TapiError when the item cannot be
// read (for example an event that has no address or no call).

// TE_TAPIOBJECT.
class ITTAPIObjectEvent : public virtual IEventObject
{
public:
    virtual TAPIOBJECT_EVENT get_Event() const = 0;
    virtual std::shared_ptr<ITAddress> get_Address() const = 0;
    virtual qint32 get_CallbackInstance() const = 0;
};

// TE_ADDRESS.
class ITAddressEvent : public virtual IEventObject
{
public:
    virtual ADDRESS_EVENT get_Event() const = 0;
    virtual std::shared_ptr<ITAddress> get_Address() const = 0;
};

// TE_CALLNOTIFICATION: a call the application has not seen before.
class ITCallNotificationEvent : public virtual IEventObject
{
public:
    virtual CALL_NOTIFICATION_EVENT get_Event() const = 0;
    virtual std::shared_ptr<ITCallInfo> get_Call() const = 0;
    // The callback instance given to RegisterCallNotifications.
    virtual qint32 get_CallbackInstance() const = 0;
};

// TE_CALLSTATE.
class ITCallStateEvent : public virtual IEventObject
{
public:
    virtual std::shared_ptr<ITCallInfo> get_Call() const = 0;
    virtual CALL_STATE get_State() const = 0;
    virtual CALL_STATE_EVENT_CAUSE get_Cause() const = 0;
    virtual qint32 get_CallbackInstance() const = 0;
};

// TE_CALLMEDIA.
class ITCallMediaEvent : public virtual IEventObject
{
public:
    virtual std::shared_ptr<ITCallInfo> get_Call() const = 0;
    virtual CALL_MEDIA_EVENT get_Event() const = 0;
};

// TE_CALLHUB.
class ITCallHubEvent : public virtual IEventObject
{
public:
    virtual CALLHUB_EVENT get_Event() const = 0;
    virtual std::shared_ptr<ITCallHub> get_CallHub() const = 0;
    // The call that joined or left; throws for hub-wide events.
    virtual std::shared_ptr<ITCallInfo> get_Call() const = 0;
};

// TE_CALLINFOCHANGE.
class ITCallInfoChangeEvent : public virtual IEventObject
{
public:
    virtual std::shared_ptr<ITCallInfo> get_Call() const = 0;
    virtual CALLINFOCHANGE_CAUSE get_Cause() const = 0;
    virtual qint32 get_CallbackInstance() const = 0;
};

// TE_REQUEST: another program asks for a call to be made.
class ITRequestEvent : public virtual IEventObject
{
public:
    virtual qint32 get_RegistrationInstance() const = 0;
    virtual qint32 get_RequestMode() const = 0;
    virtual QString get_DestAddress() const = 0;
    virtual QString get_AppName() const = 0;
    virtual QString get_CalledParty() const = 0;
    virtual QString get_Comment() const = 0;
};

// The call-centre events. The switch models no agents, groups or queues
// and never raises them; they exist so the client can receive them from
// a provider that does.
class ITAgentEvent : public virtual IEventObject
{
public:
    virtual qint32 get_Event() const = 0;
};

class ITAgentSessionEvent : public virtual IEventObject
{
public:
    virtual qint32 get_Event() const = 0;
};

class ITAgentHandlerEvent : public virtual IEventObject
{
public:
    virtual qint32 get_Event() const = 0;
};

class ITACDGroupEvent : public virtual IEventObject
{
public:
    virtual qint32 get_Event() const = 0;
};

class ITQueueEvent : public virtual IEventObject
{
public:
    virtual qint32 get_Event() const = 0;
};

// TE_QOSEVENT: the quality of service of a call's media changed.
class ITQOSEvent : public virtual IEventObject
{
public:
    virtual std::shared_ptr<ITCallInfo> get_Call() const = 0;
    virtual qint32 get_Event() const = 0;
    virtual qint32 get_MediaType() const = 0;
};

// TE_DIGITEVENT: a digit the far end sent (after DetectDigits).
class ITDigitDetectionEvent : public virtual IEventObject
{
public:
    virtual std::shared_ptr<ITCallInfo> get_Call() const = 0;
    virtual QChar get_Digit() const = 0;
    virtual qint32 get_DigitMode() const = 0;
    virtual qint32 get_TickCount() const = 0;
    virtual qint32 get_CallbackInstance() const = 0;
};

// TE_GENERATEEVENT: GenerateDigits has finished.
class ITDigitGenerationEvent : public virtual IEventObject
{
public:
    virtual std::shared_ptr<ITCallInfo> get_Call() const = 0;
    // LINEGENERATETERM_DONE or LINEGENERATETERM_CANCEL.
    virtual qint32 get_GenerationTermination() const = 0;
    virtual qint32 get_TickCount() const = 0;
    virtual qint32 get_CallbackInstance() const = 0;
};

// The application's event sink (see ITTAPI::Advise).
//
// Event is called on the telephony service's own event thread, one event at
// a time, in the order the events happened; the next event is not delivered
// before Event has returned. Event may block (for example until another
// thread has handled the event), and that other thread may meanwhile call
// any operation of the telephony interfaces: operations never wait for the
// event thread. Event must not throw.
class ITTAPIEventNotification
{
public:
    virtual ~ITTAPIEventNotification() = default;

    virtual void Event(TAPI_EVENT kind, const std::shared_ptr<IEventObject> &event) = 0;
};
