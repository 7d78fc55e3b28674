#pragma once

#include "ITTAPI.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

class TapiProvider;
class TapiEventRouter;

// The telephony service: gathers the devices and addresses of its providers
// and routes their events to the advised sinks, filtered by the event
// filter and by the call-notification registrations.
//
// Providers are either given to the constructor (tests, embedding) or
// loaded as plugins by Initialize from <executable dir>/../lib/halcyte/providers
// and the folders listed in HALCYTE_PROVIDER_PATH (separated by ':'); a
// plugin is a Qt plugin implementing TapiProviderFactory. Every plugin found
// is used, in search order (folders, then file names); of two plugins whose
// providers have the same file name the first wins. The simulated switch's
// plugin is installed in the default folder, so it is the provider when
// nothing else is configured.
class TapiService : public ITTAPI
{
public:
    // A service that loads its providers as plugins.
    TapiService();
    // A service whose providers are created in-process.
    explicit TapiService(std::vector<std::shared_ptr<TapiProvider>> providers);
    ~TapiService() override;

    TapiService(const TapiService &) = delete;
    TapiService &operator=(const TapiService &) = delete;

    void Initialize() override;
    void Shutdown() override;
    std::shared_ptr<IEnumAddress> EnumerateAddresses() override;
    void put_EventFilter(qint32 filter) override;
    qint32 get_EventFilter() const override;
    qint32 RegisterCallNotifications(const std::shared_ptr<ITAddress> &address,
                                     bool monitor, bool owner,
                                     qint32 mediaTypes, qint32 callbackInstance) override;
    void UnregisterNotifications(qint32 registration) override;
    qint32 Advise(const std::shared_ptr<ITTAPIEventNotification> &sink) override;
    void Unadvise(qint32 cookie) override;

    // The full path of the plugin file of the provider whose file name is
    // providerName (as ITAddress::get_ServiceProviderName reports it);
    // empty for a provider created in-process or unknown.
    QString providerFilePath(const QString &providerName) const;

    // The folders searched for provider plugins, in search order.
    static QStringList providerSearchPath();

private:
    struct Registration
    {
        std::shared_ptr<ITAddress> address;
        std::shared_ptr<TapiProvider> provider;
        bool monitor = false;
        bool owner = false;
        qint32 callbackInstance = 0;
    };

    void loadPlugins();
    std::shared_ptr<TapiProvider> providerOf(const std::shared_ptr<ITAddress> &address) const;

    mutable std::mutex m_mutex;
    bool m_pluginProviders;
    bool m_initialized = false;
    std::vector<std::shared_ptr<TapiProvider>> m_providers;
    std::vector<std::shared_ptr<TapiProvider>> m_running;
    QHash<QString, QString> m_pluginFiles;   // provider file name -> plugin path
    QStringList m_loadFailures;              // why plugins could not create their provider
    QHash<qint32, Registration> m_registrations;
    qint32 m_nextRegistration = 1;
    std::shared_ptr<TapiEventRouter> m_router;
};
