#pragma once

#include "TLxCollection.h"

#include <QString>

#include <memory>

class ITAddress;
class ITAddressCapabilities;

// One address (line) of a telephony device, with the per-user flags the
// settings store keeps for it.
class TLxTapiAddress : public TLxCollectionItem<TLxTapiAddress>
{
public:
    // Takes the address and reads its id and whether it can make calls.
    // Throws TapiError when the address has no capabilities or they cannot
    // be read. The flags go back to their defaults: hide and internal off,
    // owner as it was.
    void InitFromAddress(const std::shared_ptr<ITAddress> &address);

    int AddressID() const { return m_addressId; }
    std::shared_ptr<ITAddress> Address() const { return m_address; }
    std::shared_ptr<ITAddressCapabilities> Capabilities() const { return m_capabilities; }
    // The name the telephony service gives the address; empty when it
    // cannot be read. The settings store keys the flags by it.
    QString AddressName() const;

    bool AddrOwner() const { return m_owner; }
    void SetAddrOwner(bool owner) { m_owner = owner; }
    bool CanMakeCall() const { return m_canMakeCall; }
    void SetCanMakeCall(bool canMakeCall) { m_canMakeCall = canMakeCall; }
    bool Hide() const { return m_hide; }
    void SetHide(bool hide) { m_hide = hide; }
    bool AddrInternal() const { return m_internal; }
    void SetAddrInternal(bool internal) { m_internal = internal; }

    qint32 Registration() const { return m_registration; }
    void SetRegistration(qint32 registration) { m_registration = registration; }

private:
    int m_addressId = 0;
    std::shared_ptr<ITAddress> m_address;
    std::shared_ptr<ITAddressCapabilities> m_capabilities;
    bool m_owner = true;
    bool m_canMakeCall = false;
    bool m_hide = false;
    bool m_internal = false;
    qint32 m_registration = 0;
};

class TLxTapiAddresses : public TLxCollection<TLxTapiAddress>
{
};
