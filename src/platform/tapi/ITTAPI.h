#pragma once

#include "TapiConstants.h"

#include <memory>

class IEnumAddress;
class ITAddress;
class ITTAPIEventNotification;

// The telephony service: the entry point that owns every provider, device,
// address and call. Operations throw TapiError on failure.
class ITTAPI
{
public:
    virtual ~ITTAPI() = default;

    // Loads and starts the service providers. Throws when none can be
    // started, and E_UNEXPECTED when already initialised.
    virtual void Initialize() = 0;
    // Stops the providers and drops the registrations and advised sinks;
    // afterwards the sinks receive no further events. An event whose
    // delivery had already begun is not waited for (so Shutdown may be
    // called from the thread that delivery waits on, or from inside a
    // handler): it may still reach its sink once. Harmless when not
    // initialised.
    virtual void Shutdown() = 0;

    // Every address of every provider, in provider order and then in each
    // provider's device and address order.
    virtual std::shared_ptr<IEnumAddress> EnumerateAddresses() = 0;

    // Which TAPI_EVENT kinds reach the sinks (a bit set; 0 by default, so
    // nothing is delivered until the filter is set).
    virtual void put_EventFilter(qint32 filter) = 0;
    virtual qint32 get_EventFilter() const = 0;

    // Asks for the call events (TE_CALLNOTIFICATION, TE_CALLSTATE and the
    // other call-related kinds) of one address. Calls offered to the
    // address are reported with CNE_OWNER when owner is true and with
    // CNE_MONITOR otherwise; callbackInstance comes back in the events'
    // get_CallbackInstance. Answers the registration number (never 0).
    // Throws TAPI_E_INVALADDRESS for an address of no provider of this
    // service and TAPI_E_INVALIDMEDIATYPE when mediaTypes has no audio.
    virtual qint32 RegisterCallNotifications(const std::shared_ptr<ITAddress> &address,
                                             bool monitor, bool owner,
                                             qint32 mediaTypes,
                                             qint32 callbackInstance) = 0;
    virtual void UnregisterNotifications(qint32 registration) = 0;

    // Connects an event sink and answers its cookie (never 0); the service
    // keeps the sink until Unadvise or Shutdown. Throws E_UNEXPECTED when
    // not initialised.
    virtual qint32 Advise(const std::shared_ptr<ITTAPIEventNotification> &sink) = 0;
    virtual void Unadvise(qint32 cookie) = 0;
};
