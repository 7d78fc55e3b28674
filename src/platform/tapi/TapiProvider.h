#pragma once

#include "TapiConstants.h"

#include <QString>
#include <QtPlugin>

#include <functional>
#include <memory>
#include <vector>

class IEventObject;
class ITAddress;

// How a provider hands its events to the service. The provider calls it on
// its own event thread, one event at a time and in order, and never while
// holding a lock that its operations take: the call may block until the
// application has handled the event.
using TapiEventCallback = std::function<void(TAPI_EVENT kind, const std::shared_ptr<IEventObject> &event)>;

// A telephony service provider: a source of devices, each with addresses,
// plugged into TapiService.
class TapiProvider
{
public:
    virtual ~TapiProvider() = default;

    // The provider's file name, as its addresses report it in
    // ITAddress::get_ServiceProviderName.
    virtual QString fileName() const = 0;

    // Starts the provider; it raises its events through raise from now on.
    // Throws TapiError when it cannot run.
    virtual void start(TapiEventCallback raise) = 0;
    // Stops raising events. Does not wait for an event call that is
    // already running (see ITTAPI::Shutdown). The provider may be started
    // again.
    virtual void stop() = 0;

    // Every address of every device, in device order and then address order.
    virtual std::vector<std::shared_ptr<ITAddress>> addresses() const = 0;

    // Starts or replaces the call reporting of one of this provider's
    // addresses: calls on it raise their call events from now on (already
    // live calls raise TE_CALLNOTIFICATION at once), offered calls are
    // reported with CNE_OWNER when owner is set, and the events carry
    // callbackInstance. monitor false with owner false stops the reporting.
    virtual void setCallNotifications(const std::shared_ptr<ITAddress> &address,
                                      bool monitor, bool owner, qint32 callbackInstance) = 0;
};

// The entry point of a provider plugin. The plugin's metadata (its JSON
// file) carries "FileDescription", "InternalName" and "ProductVersion":
// the description is what the client shows for the provider's devices.
class TapiProviderFactory
{
public:
    virtual ~TapiProviderFactory() = default;

    virtual std::shared_ptr<TapiProvider> createProvider() = 0;
};

#define TapiProviderFactory_iid "com.qelmark.Halcyte.TapiProviderFactory/1.0"
Q_DECLARE_INTERFACE(TapiProviderFactory, TapiProviderFactory_iid)
