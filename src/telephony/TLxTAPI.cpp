/*
 * Wraps a telephony service in a Qt component. Activate creates the service through the factory,
 * sets its event filter and builds the model of devices and their addresses. MonitorDevice
 * subscribes the event sink and registers call notifications for one device's addresses. Events
 * arrive on the service's thread, and EventSink passes each one to the component's thread, where
 * DispatchEvent casts it to its kind, finds its address by a per-kind rule and calls the matching
 * handler. Deactivate detaches the sink before shutting the service down, and MonitorDevice and
 * DispatchEvent do nothing without an active service.
 */
#include "TLxTAPI.h"

#include "ITCallInfo.h"
#include "ITTAPI.h"
#include "MessagePresenter.h"
#include "TapiEvents.h"
#include "TapiReads.h"
#include "TapiService.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QThread>

#include <condition_variable>
#include <mutex>

// The sink the service calls on its event thread. It hands each event to
// the component's thread and waits until the handler has run, so handlers
// see the events one at a time and in order. Detaching (when the component
// deactivates) releases a waiting event thread at once: the component may
// be deactivated from inside a handler, or while an event is on its way.
class TLxTAPI::EventSink final : public ITTAPIEventNotification,
                                 public std::enable_shared_from_this<TLxTAPI::EventSink>
{
public:
    explicit EventSink(TLxTAPI *owner)
        : m_owner(owner)
    {
    }

    // Runs on the service's event thread and returns at once after detaching, so no event reaches
    // a component that is shutting down.
    void Event(TAPI_EVENT kind, const std::shared_ptr<IEventObject> &event) override
    {
        std::unique_lock lock(m_mutex);
        if (m_detached)
            return;
        TLxTAPI *owner = m_owner;
        // On the component's own thread the handler runs directly, because posting and then
        // waiting here would block the very thread that has to run the posted call.
        if (QThread::currentThread() == owner->thread()) {
            lock.unlock();
            owner->DispatchEvent(kind, event);
            return;
        }

        // done lives on the heap and is shared with the posted call, so the flag outlives this
        // frame if detach ends the wait before the call runs. The call holds the sink only weakly,
        // so it does nothing once the sink has been released.
        auto done = std::make_shared<bool>(false);
        std::weak_ptr<EventSink> self = weak_from_this();
        QMetaObject::invokeMethod(owner, [self, owner, kind, event, done] {
            const auto sink = self.lock();
            if (!sink)
                return;
            // A sink detached while the call was queued skips the handler but still marks the
            // event done.
            if (!sink->isDetached())
                owner->DispatchEvent(kind, event);
            sink->complete(done);
        }, Qt::QueuedConnection);
        // Waits with the mutex released until the handler has run or the sink is detached; the
        // predicate also covers spurious wakeups.
        m_finished.wait(lock, [&] { return *done || m_detached; });
    }

    // Wakes every event thread blocked in Event; any later event returns at once.
    void detach()
    {
        std::lock_guard lock(m_mutex);
        m_detached = true;
        m_finished.notify_all();
    }

private:
    bool isDetached()
    {
        std::lock_guard lock(m_mutex);
        return m_detached;
    }

    // Sets the flag under the mutex so the waiter cannot miss it between checking its predicate
    // and going to sleep.
    void complete(const std::shared_ptr<bool> &done)
    {
        std::lock_guard lock(m_mutex);
        *done = true;
        m_finished.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_finished;
    TLxTAPI *const m_owner;
    // Only ever goes from false to true, and is read and written under m_mutex.
    bool m_detached = false;
};

namespace {

const QString RegistrationFailedText = QStringLiteral("Notification registration failed unexpectantly.");

// How an event's address is found, by event kind.
enum class AddressRule {
    Required,          // the event's own address; failing to read it is an error
    Optional,          // the event's own address; none if it cannot be read
    OfCall,            // the address of the event's call; any failure is an error
    OfCallIfAny,       // none when the call cannot be read; then a failure is an error
};

// Finds the event's address by rule. An event type without get_Address or get_Call drops out at
// compile time for the rules that need it, and the result is then no address. Read failures are
// thrown as TapiError with E_POINTER.
template<typename E>
std::shared_ptr<ITAddress> addressOf(const E &event, AddressRule rule)
{
    auto require = [](std::shared_ptr<ITAddress> address) {
        if (!address)
            throw TapiError(E_POINTER, QStringLiteral("The event's address cannot be read."));
        return address;
    };
    auto callAddress = [&](const std::shared_ptr<ITCallInfo> &call) {
        if (!call)
            throw TapiError(E_POINTER, QStringLiteral("The event's call cannot be read."));
        return require(call->get_Address());
    };

    switch (rule) {
    case AddressRule::Required:
        if constexpr (requires { event.get_Address(); })
            return require(event.get_Address());
        break;
    case AddressRule::Optional:
        if constexpr (requires { event.get_Address(); })
            return TapiReads::orFallback([&] { return event.get_Address(); }, std::shared_ptr<ITAddress>());
        break;
    case AddressRule::OfCall:
        if constexpr (requires { event.get_Call(); })
            return callAddress(event.get_Call());
        break;
    case AddressRule::OfCallIfAny:
        if constexpr (requires { event.get_Call(); }) {
            // A call that cannot be read gives no address, but once a call is read, an unreadable
            // address still throws.
            const auto call = TapiReads::orFallback([&] { return event.get_Call(); }, std::shared_ptr<ITCallInfo>());
            return call ? require(call->get_Address()) : nullptr;
        }
        break;
    }
    return nullptr;
}

void reportEventError(const TapiError &error)
{
    showMessage(QGuiApplication::applicationDisplayName(), error.message(), MessagePresenter::Icon::Error,
                MessagePresenter::Buttons::Ok);
}

// Delivers one event to a handler that takes an address. Nothing happens without a handler or when
// the object is not an E. An address that cannot be read is shown to the user, and the handler is
// not called.
template<typename E>
void raise(TLxTAPI *sender, const TLxTapiAddressEvent<E> &handler, const std::shared_ptr<IEventObject> &object,
           AddressRule rule)
{
    if (!handler)
        return;
    const auto event = std::dynamic_pointer_cast<E>(object);
    if (!event)
        return;
    std::shared_ptr<ITAddress> address;
    try {
        address = addressOf(*event, rule);
    } catch (const TapiError &error) {
        reportEventError(error);
        return;
    }
    handler(sender, address, event);
}

// For event kinds without an address; an object of the wrong type is dropped without a message.
template<typename E>
void raise(TLxTAPI *sender, const TLxTapiEvent<E> &handler, const std::shared_ptr<IEventObject> &object)
{
    if (!handler)
        return;
    if (const auto event = std::dynamic_pointer_cast<E>(object))
        handler(sender, event);
}

} // namespace

// Without a factory, each activation creates a fresh TapiService.
TLxTAPI::TLxTAPI(ServiceFactory factory, QObject *parent)
    : QObject(parent)
    , m_factory(factory ? std::move(factory) : ServiceFactory([] { return std::make_shared<TapiService>(); }))
{
}

// Detaches the sink and shuts the service down, so no event thread is left waiting on a destroyed
// component.
TLxTAPI::~TLxTAPI()
{
    Deactivate();
}

void TLxTAPI::SetActive(bool active)
{
    if (active == Active())
        return;
    if (active)
        Activate();
    else
        Deactivate();
}

// On any failure the component is left inactive and the exception passes on to the caller.
void TLxTAPI::Activate()
{
    auto tapi = m_factory();
    tapi->Initialize();
    // A service whose filter cannot be set is shut down here, because m_tapi is not set yet and
    // Deactivate would not see it.
    try {
        tapi->put_EventFilter(m_eventFilter);
    } catch (...) {
        tapi->Shutdown();
        throw;
    }
    m_tapi = std::move(tapi);
    // The sink must exist before BuildDeviceModel, because the cleanup path through Deactivate
    // detaches it.
    m_sink = std::make_shared<EventSink>(this);
    try {
        BuildDeviceModel();
    } catch (...) {
        Deactivate();
        throw;
    }
}

// Order matters. Detaching first releases an event thread that is waiting on a handler, possibly
// the handler running this call. Resetting m_tapi makes DispatchEvent ignore events still queued.
void TLxTAPI::Deactivate()
{
    if (!m_tapi)
        return;
    m_sink->detach();
    m_devices.reset();
    m_tapi->Shutdown();
    m_tapi.reset();
    m_sink.reset();
}

// Only a TapiService supplies provider paths; another service from the factory gives an empty
// path.
QString TLxTAPI::ProviderFilePath(const QString &providerName) const
{
    if (const auto service = std::dynamic_pointer_cast<TapiService>(m_tapi))
        return service->providerFilePath(providerName);
    return {};
}

// Groups the service's addresses into devices by permanent device id and skips addresses without
// capabilities or with unreadable ids. A device is created from its first address. If that fails,
// the device is removed and a later address of the same device tries again.
void TLxTAPI::BuildDeviceModel()
{
    m_devices = std::make_unique<TLxTapiDevices>();
    const auto locateProvider = [this](const QString &name) { return ProviderFilePath(name); };

    const auto addresses = m_tapi->EnumerateAddresses();
    std::shared_ptr<ITAddress> address;
    while (addresses->Next(address)) {
        const auto capabilities = std::dynamic_pointer_cast<ITAddressCapabilities>(address);
        if (!capabilities)
            continue;
        qint32 deviceId = 0;
        qint32 addressId = 0;
        try {
            deviceId = capabilities->get_AddressCapability(AC_PERMANENTDEVICEID);
            addressId = capabilities->get_AddressCapability(AC_ADDRESSID);
        } catch (const TapiError &) {
            continue;
        }

        TLxTapiDevice *device = nullptr;
        for (const auto &candidate : *m_devices) {
            if (candidate->PermanentDeviceID() == deviceId) {
                device = candidate.get();
                break;
            }
        }
        if (!device) {
            device = m_devices->Add();
            try {
                device->InitFromAddress(address, locateProvider);
            } catch (const TapiError &) {
                m_devices->Delete(device->Index());
                continue;
            }
        }

        // An address id already under this device is not added twice.
        bool known = false;
        for (const auto &candidate : *device->Addresses())
            known = known || candidate->AddressID() == addressId;
        if (known)
            continue;
        TLxTapiAddress *item = device->Addresses()->Add();
        try {
            item->InitFromAddress(address);
        } catch (const TapiError &) {
            // An address that cannot be initialised is removed again, and the device stays in
            // place.
            device->Addresses()->Delete(item->Index());
        }
    }
}

// Subscribes the sink on each call, then registers audio call notifications for the visible
// addresses of the first device with this id. The first failed registration is shown and stops the
// loop, so the addresses registered before it stay registered. With no matching device, nothing is
// registered.
void TLxTAPI::MonitorDevice(qint32 permanentDeviceId)
{
    if (!m_tapi)
        return;
    qint32 cookie = 0;
    try {
        cookie = m_tapi->Advise(m_sink);
    } catch (const TapiError &) {
        return;
    }

    for (const auto &device : *m_devices) {
        if (device->PermanentDeviceID() != permanentDeviceId)
            continue;
        for (const auto &address : *device->Addresses()) {
            if (address->Hide())
                continue;
            try {
                address->SetRegistration(m_tapi->RegisterCallNotifications(
                    address->Address(), true, address->AddrOwner(), TAPIMEDIATYPE_AUDIO, cookie));
            } catch (const TapiError &error) {
                // Falls back to a fixed text when the error carries no message.
                const QString text = error.message().isEmpty() ? RegistrationFailedText : error.message();
                showMessage(QStringLiteral("Error"), text, MessagePresenter::Icon::Error,
                            MessagePresenter::Buttons::Ok);
                return;
            }
        }
        return;
    }
}

// Runs on the component's thread and drops events that arrive after deactivation. Each kind maps
// to its handler and, for kinds tied to an address or a call, to the rule for finding that
// address.
void TLxTAPI::DispatchEvent(TAPI_EVENT kind, const std::shared_ptr<IEventObject> &event)
{
    if (!m_tapi)
        return;
    switch (kind) {
    case TE_TAPIOBJECT: raise(this, OnTapiObject, event, AddressRule::Required); break;
    case TE_ADDRESS: raise(this, OnAddress, event, AddressRule::Optional); break;
    case TE_CALLNOTIFICATION: raise(this, OnCallNotify, event, AddressRule::OfCall); break;
    case TE_CALLSTATE: raise(this, OnCallState, event, AddressRule::OfCall); break;
    case TE_CALLMEDIA: raise(this, OnCallMedia, event, AddressRule::OfCall); break;
    case TE_CALLHUB: raise(this, OnCallHub, event, AddressRule::OfCallIfAny); break;
    case TE_CALLINFOCHANGE: raise(this, OnCallInfoChange, event, AddressRule::OfCallIfAny); break;
    case TE_REQUEST: raise(this, OnRequest, event); break;
    case TE_AGENT: raise(this, OnAgent, event); break;
    case TE_AGENTSESSION: raise(this, OnAgentSess, event); break;
    case TE_QOSEVENT: raise(this, OnQOS, event, AddressRule::OfCallIfAny); break;
    case TE_AGENTHANDLER: raise(this, OnAgentHandler, event); break;
    case TE_ACDGROUP: raise(this, OnAcdGroup, event); break;
    case TE_QUEUE: raise(this, OnQueue, event); break;
    case TE_DIGITEVENT: raise(this, OnDigitDetection, event, AddressRule::OfCallIfAny); break;
    case TE_GENERATEEVENT: raise(this, OnDigitGeneration, event, AddressRule::OfCall); break;
    default: break;   // TE_PRIVATE and kinds the client does not handle
    }
}
