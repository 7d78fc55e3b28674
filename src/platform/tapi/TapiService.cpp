/*
 * Implements the telephony service on top of pluggable providers. Initialize loads providers
 * (plugins found on a search path, or a list given to the constructor), starts each one with a
 * callback into a shared TapiEventRouter, and keeps those that started; Shutdown deactivates the
 * router and stops them. Provider events pass through the router, which filters them by kind and
 * hands them to the advised sinks one at a time. Registrations are kept per address, so removing
 * one restores the newest remaining one. m_mutex is released before providers are started, stopped
 * or reconfigured and before any sink runs.
 */
#include "TapiService.h"

#include "ITAddress.h"
#include "TapiError.h"
#include "TapiEvents.h"
#include "TapiProvider.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QSet>

#include <algorithm>
#include <optional>

// Routes provider events to the advised sinks. Providers hold it through
// their event callbacks, so it outlives a service whose providers are still
// finishing an event. One event reaches the sinks at a time, whichever
// provider raised it, so a sink sees a single ordered stream.
class TapiEventRouter
{
public:
    // Copies the sinks under m_mutex and calls them after releasing it, so a handler may Advise,
    // Unadvise or set the filter without deadlock. A sink unadvised during a delivery may still
    // get that one event, because the copy holds it.
    void deliver(TAPI_EVENT kind, const std::shared_ptr<IEventObject> &event)
    {
        std::lock_guard delivery(m_deliveryMutex);
        std::vector<std::shared_ptr<ITTAPIEventNotification>> sinks;
        {
            std::lock_guard lock(m_mutex);
            // kind is one TAPI_EVENT bit tested against the filter. With the default filter 0, or
            // after deactivate, every event is dropped.
            if (!m_active || (m_filter & kind) == 0)
                return;
            sinks.reserve(m_sinks.size());
            for (const auto &entry : m_sinks)
                sinks.push_back(entry.second);
        }
        for (const auto &sink : sinks)
            sink->Event(kind, event);
    }

    void activate()
    {
        std::lock_guard lock(m_mutex);
        m_active = true;
    }

    // Clearing the sinks means a later Initialize starts with none, and old cookies match nothing.
    void deactivate()
    {
        std::lock_guard lock(m_mutex);
        m_active = false;
        m_sinks.clear();
    }

    void setFilter(qint32 filter)
    {
        std::lock_guard lock(m_mutex);
        m_filter = filter;
    }

    qint32 filter() const
    {
        std::lock_guard lock(m_mutex);
        return m_filter;
    }

    qint32 advise(const std::shared_ptr<ITTAPIEventNotification> &sink)
    {
        std::lock_guard lock(m_mutex);
        const qint32 cookie = m_nextCookie++;
        m_sinks.emplace_back(cookie, sink);
        return cookie;
    }

    void unadvise(qint32 cookie)
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_sinks, [cookie](const auto &entry) { return entry.first == cookie; });
    }

private:
    // Held while sinks run; never taken by an operation, so a handler that
    // calls back into the service cannot deadlock on it.
    std::mutex m_deliveryMutex;
    mutable std::mutex m_mutex;
    bool m_active = false;
    qint32 m_filter = 0;
    qint32 m_nextCookie = 1;
    std::vector<std::pair<qint32, std::shared_ptr<ITTAPIEventNotification>>> m_sinks;
};

namespace {

// Holds its own copy of the addresses as they were when EnumerateAddresses ran, so later changes
// to a provider's list are not seen.
class AddressEnumerator : public IEnumAddress
{
public:
    explicit AddressEnumerator(std::vector<std::shared_ptr<ITAddress>> addresses)
        : m_addresses(std::move(addresses))
    {
    }

    bool Next(std::shared_ptr<ITAddress> &address) override
    {
        if (m_next >= m_addresses.size())
            return false;
        address = m_addresses[m_next++];
        return true;
    }

    void Reset() override { m_next = 0; }

private:
    std::vector<std::shared_ptr<ITAddress>> m_addresses;
    std::size_t m_next = 0;
};

} // namespace

TapiService::TapiService()
    : m_pluginProviders(true)
    , m_router(std::make_shared<TapiEventRouter>())
{
}

// Uses the given providers as they are; Initialize loads no plugins for this service.
TapiService::TapiService(std::vector<std::shared_ptr<TapiProvider>> providers)
    : m_pluginProviders(false)
    , m_providers(std::move(providers))
    , m_router(std::make_shared<TapiEventRouter>())
{
}

// Stops any running providers. The router itself lives on in any callback still executing.
TapiService::~TapiService()
{
    Shutdown();
}

// Folders from HALCYTE_PROVIDER_PATH (colon-separated, empty parts skipped) come first. The
// install folder next to the executable follows, and only once a QCoreApplication exists. For
// example, "/opt/p::/opt/p/" yields /opt/p once.
QStringList TapiService::providerSearchPath()
{
    QStringList folders;
    const QString configured = qEnvironmentVariable("HALCYTE_PROVIDER_PATH");
    for (const QString &folder : configured.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders << QDir::cleanPath(folder);
    if (QCoreApplication::instance())
        folders << QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/halcyte/providers"));
    folders.removeDuplicates();
    return folders;
}

// Visits folders in search-path order and files by name. A file is skipped unless it is a library
// whose metadata IID matches and whose instance casts to TapiProviderFactory. A TapiError from
// createProvider is kept in m_loadFailures for Initialize's message.
void TapiService::loadPlugins()
{
    m_providers.clear();
    m_pluginFiles.clear();
    m_loadFailures.clear();
    QSet<QString> seen;
    for (const QString &folder : providerSearchPath()) {
        const QDir dir(folder);
        const QStringList files = dir.entryList(QDir::Files, QDir::Name);
        for (const QString &file : files) {
            const QString path = dir.absoluteFilePath(file);
            if (!QLibrary::isLibrary(path))
                continue;
            QPluginLoader loader(path);
            if (loader.metaData().value(QLatin1String("IID")).toString() != QLatin1String(TapiProviderFactory_iid))
                continue;
            auto *factory = qobject_cast<TapiProviderFactory *>(loader.instance());
            if (!factory)
                continue;
            std::shared_ptr<TapiProvider> provider;
            try {
                provider = factory->createProvider();
            } catch (const TapiError &error) {
                m_loadFailures << error.message();
                continue;
            }
            // The first plugin of a name wins, so HALCYTE_PROVIDER_PATH can
            // override an installed provider.
            if (!provider || seen.contains(provider->fileName()))
                continue;
            seen.insert(provider->fileName());
            // Records the resolved file of each accepted provider, keyed by the name its addresses
            // report; providerFilePath reads it.
            m_pluginFiles.insert(provider->fileName(), QFileInfo(path).canonicalFilePath());
            m_providers.push_back(std::move(provider));
        }
    }
}

void TapiService::Initialize()
{
    std::vector<std::shared_ptr<TapiProvider>> candidates;
    QStringList failures;
    {
        // The lock covers only the check and the plugin scan; providers are started without
        // holding it.
        std::lock_guard lock(m_mutex);
        if (m_initialized)
            TapiError::raise(E_UNEXPECTED);
        if (m_pluginProviders)
            loadPlugins();
        candidates = m_providers;
        failures = m_loadFailures;
    }

    // The router is activated before any provider starts, so an event raised from inside start can
    // already pass. It is deactivated again when every start fails.
    m_router->activate();
    // Each callback captures the router, not the service, which keeps the router alive while a
    // provider finishes an event.
    const std::shared_ptr<TapiEventRouter> router = m_router;
    std::vector<std::shared_ptr<TapiProvider>> running;
    for (const auto &provider : candidates) {
        try {
            provider->start([router](TAPI_EVENT kind, const std::shared_ptr<IEventObject> &event) {
                router->deliver(kind, event);
            });
            running.push_back(provider);
        } catch (const TapiError &error) {
            failures << error.message();
        }
    }
    if (running.empty()) {
        m_router->deactivate();
        QString message = QStringLiteral("No telephony service provider could be started.");
        if (!failures.isEmpty())
            message += QLatin1Char(' ') + failures.first();
        // Only the first recorded failure's text is appended to the message.
        throw TapiError(E_FAIL, message);
    }

    // m_initialized is set only once at least one provider runs, so a failed Initialize may be
    // retried.
    std::lock_guard lock(m_mutex);
    m_running = std::move(running);
    m_initialized = true;
}

void TapiService::Shutdown()
{
    std::vector<std::shared_ptr<TapiProvider>> running;
    {
        std::lock_guard lock(m_mutex);
        if (!m_initialized)
            return;
        m_initialized = false;
        running.swap(m_running);
        m_registrations.clear();
    }
    // The router is deactivated before the providers stop, so an event raised while stopping is
    // dropped. A delivery already past the check is not waited for.
    m_router->deactivate();
    for (const auto &provider : running)
        provider->stop();
}

std::shared_ptr<IEnumAddress> TapiService::EnumerateAddresses()
{
    std::lock_guard lock(m_mutex);
    if (!m_initialized)
        TapiError::raise(E_UNEXPECTED);
    std::vector<std::shared_ptr<ITAddress>> all;
    for (const auto &provider : m_running) {
        const auto addresses = provider->addresses();
        all.insert(all.end(), addresses.begin(), addresses.end());
    }
    return std::make_shared<AddressEnumerator>(std::move(all));
}

void TapiService::put_EventFilter(qint32 filter)
{
    m_router->setFilter(filter);
}

qint32 TapiService::get_EventFilter() const
{
    return m_router->filter();
}

// Matches by pointer identity against each running provider's current address list; callers hold
// m_mutex.
std::shared_ptr<TapiProvider> TapiService::providerOf(const std::shared_ptr<ITAddress> &address) const
{
    for (const auto &provider : m_running) {
        const auto addresses = provider->addresses();
        if (std::find(addresses.begin(), addresses.end(), address) != addresses.end())
            return provider;
    }
    return {};
}

qint32 TapiService::RegisterCallNotifications(const std::shared_ptr<ITAddress> &address,
                                              bool monitor, bool owner,
                                              qint32 mediaTypes, qint32 callbackInstance)
{
    std::shared_ptr<TapiProvider> provider;
    qint32 registration = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!m_initialized)
            TapiError::raise(E_UNEXPECTED);
        if (!address)
            TapiError::raise(E_POINTER);
        provider = providerOf(address);
        if (!provider)
            TapiError::raise(TAPI_E_INVALADDRESS);
        if ((mediaTypes & TAPIMEDIATYPE_AUDIO) == 0)
            TapiError::raise(TAPI_E_INVALIDMEDIATYPE);
        registration = m_nextRegistration++;
        m_registrations.insert(registration, {address, provider, monitor, owner, callbackInstance});
    }
    // The provider is told after the lock is released. A newer registration of the same address
    // replaces the older one's settings in the provider.
    provider->setCallNotifications(address, monitor, owner, callbackInstance);
    return registration;
}

void TapiService::UnregisterNotifications(qint32 registration)
{
    Registration removed;
    std::optional<Registration> remaining;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_registrations.constFind(registration);
        if (it == m_registrations.constEnd())
            TapiError::raise(TAPI_E_NOTREGISTERED);
        removed = it.value();
        m_registrations.erase(it);
        // The newest other registration of the address, if any, applies again.
        qint32 newest = 0;
        for (auto other = m_registrations.constBegin(); other != m_registrations.constEnd(); ++other) {
            if (other->address == removed.address && other.key() > newest) {
                newest = other.key();
                remaining = other.value();
            }
        }
    }
    // Example: with registrations 2 and 5 on one address, removing 5 re-applies 2's monitor, owner
    // and callback instance. Removing the last one sends false, false, 0, which stops reporting.
    if (remaining)
        removed.provider->setCallNotifications(removed.address, remaining->monitor, remaining->owner,
                                               remaining->callbackInstance);
    else
        removed.provider->setCallNotifications(removed.address, false, false, 0);
}

qint32 TapiService::Advise(const std::shared_ptr<ITTAPIEventNotification> &sink)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_initialized)
            TapiError::raise(E_UNEXPECTED);
    }
    // The null check comes after the initialised check, so before Initialize a null sink throws
    // E_UNEXPECTED rather than E_POINTER.
    if (!sink)
        TapiError::raise(E_POINTER);
    return m_router->advise(sink);
}

void TapiService::Unadvise(qint32 cookie)
{
    m_router->unadvise(cookie);
}

// Answers an empty string for providers given to the constructor and for unknown names, since only
// loadPlugins fills the map.
QString TapiService::providerFilePath(const QString &providerName) const
{
    std::lock_guard lock(m_mutex);
    return m_pluginFiles.value(providerName);
}
