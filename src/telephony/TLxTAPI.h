#pragma once

#include "TLxTapiDevice.h"
#include "TapiConstants.h"

#include <QObject>

#include <functional>
#include <memory>

class IEventObject;
class ITACDGroupEvent;
class ITAddress;
class ITAddressEvent;
class ITAgentEvent;
class ITAgentHandlerEvent;
class ITAgentSessionEvent;
class ITCallHubEvent;
class ITCallInfoChangeEvent;
class ITCallMediaEvent;
class ITCallNotificationEvent;
class ITCallStateEvent;
class ITDigitDetectionEvent;
class ITDigitGenerationEvent;
class ITQOSEvent;
class ITQueueEvent;
class ITRequestEvent;
class ITTAPI;
class ITTAPIObjectEvent;
class TLxTAPI;

// Handler of an event that concerns an address (null when the event has none).
template<typename Event>
using TLxTapiAddressEvent = std::function<void(TLxTAPI *Sender, const std::shared_ptr<ITAddress> &pAddress,
                                               const std::shared_ptr<Event> &event)>;
// Handler of an event without an address.
template<typename Event>
using TLxTapiEvent = std::function<void(TLxTAPI *Sender, const std::shared_ptr<Event> &event)>;

// The client's connection to the telephony service. While active it holds
// the service object and the model of its devices and addresses; after
// MonitorDevice it receives the service's events and raises them again as
// sixteen typed events.
//
// Every handler runs on the thread that created the component (the
// user-interface thread), one at a time, in the order the service delivered
// the events; the service's event thread waits until the handler has run.
// Handlers may call back into the service (answer, dial, hang up).
class TLxTAPI : public QObject
{
    Q_OBJECT

public:
    using ServiceFactory = std::function<std::shared_ptr<ITTAPI>()>;

    // factory creates the service object at each activation; the default
    // creates the service with its provider plugins. The component starts
    // inactive with the event filter 0x1FFFF.
    explicit TLxTAPI(ServiceFactory factory = {}, QObject *parent = nullptr);
    ~TLxTAPI() override;

    bool Active() const { return m_tapi != nullptr; }
    // True initialises the service and builds the device model (errors
    // propagate); false frees the model and shuts the service down.
    // Setting the current value does nothing.
    void SetActive(bool active);

    qint32 EventFilter() const { return m_eventFilter; }
    // Takes effect at the next activation.
    void SetEventFilter(qint32 filter) { m_eventFilter = filter; }

    // The device model; null while inactive.
    TLxTapiDevices *Devices() const { return m_devices.get(); }

    // Connects the event sink and registers for the calls of every address
    // of the device that is not hidden, with owner privilege where the
    // address's owner flag is set. A device id that no device has
    // registers nothing.
    void MonitorDevice(qint32 permanentDeviceId);

    // The service object while active.
    std::shared_ptr<ITTAPI> Tapi() const { return m_tapi; }

    TLxTapiAddressEvent<ITTAPIObjectEvent> OnTapiObject;
    TLxTapiAddressEvent<ITAddressEvent> OnAddress;
    TLxTapiAddressEvent<ITCallNotificationEvent> OnCallNotify;
    TLxTapiAddressEvent<ITCallStateEvent> OnCallState;
    TLxTapiAddressEvent<ITCallMediaEvent> OnCallMedia;
    TLxTapiAddressEvent<ITCallHubEvent> OnCallHub;
    TLxTapiAddressEvent<ITCallInfoChangeEvent> OnCallInfoChange;
    TLxTapiEvent<ITRequestEvent> OnRequest;
    TLxTapiEvent<ITAgentEvent> OnAgent;
    TLxTapiEvent<ITAgentSessionEvent> OnAgentSess;
    TLxTapiAddressEvent<ITQOSEvent> OnQOS;
    TLxTapiEvent<ITAgentHandlerEvent> OnAgentHandler;
    TLxTapiEvent<ITACDGroupEvent> OnAcdGroup;
    TLxTapiEvent<ITQueueEvent> OnQueue;
    TLxTapiAddressEvent<ITDigitDetectionEvent> OnDigitDetection;
    TLxTapiAddressEvent<ITDigitGenerationEvent> OnDigitGeneration;

    // Raises the event for one delivered event object, as the sink does on
    // this component's thread. Public so the delivery can be exercised
    // without a service thread.
    void DispatchEvent(TAPI_EVENT kind, const std::shared_ptr<IEventObject> &event);

private:
    class EventSink;

    void Activate();
    void Deactivate();
    void BuildDeviceModel();
    QString ProviderFilePath(const QString &providerName) const;

    ServiceFactory m_factory;
    qint32 m_eventFilter = 0x1FFFF;
    std::shared_ptr<ITTAPI> m_tapi;
    std::unique_ptr<TLxTapiDevices> m_devices;
    std::shared_ptr<EventSink> m_sink;
};
