#pragma once

#include "TLxCollection.h"
#include "TLxTapiAddress.h"

#include <QString>

#include <functional>
#include <memory>

class ITAddress;

// One telephony line device and its addresses.
class TLxTapiDevice : public TLxCollectionItem<TLxTapiDevice>
{
public:
    // Answers the full path of a provider's file from its file name, or an
    // empty string when the file cannot be found.
    using ProviderFileLocator = std::function<QString(const QString &providerName)>;

    // Fills the device from one of its addresses: ids, provider, the
    // description (the provider file's "FileDescription", else the provider
    // name) and the provider- and switch-specific texts. Throws TapiError
    // when the address has no capabilities or the ids cannot be read.
    void InitFromAddress(const std::shared_ptr<ITAddress> &address, const ProviderFileLocator &locateProvider);

    qint32 PermanentDeviceID() const { return m_permanentId; }
    qint32 LineID() const { return m_lineId; }
    QString Provider() const { return m_provider; }
    // The device's display text in lists.
    QString Description() const { return m_description; }
    QString ProviderSpecific() const { return m_providerSpecific; }
    QString SwitchSpecific() const { return m_switchSpecific; }

    TLxTapiAddresses *Addresses() { return &m_addresses; }
    const TLxTapiAddresses *Addresses() const { return &m_addresses; }

private:
    qint32 m_permanentId = 0;
    qint32 m_lineId = 0;
    QString m_provider;
    QString m_description;
    QString m_providerSpecific;
    QString m_switchSpecific;
    TLxTapiAddresses m_addresses;
};

class TLxTapiDevices : public TLxCollection<TLxTapiDevice>
{
};
