#pragma once

#include "TapiConstants.h"

#include <QString>

#include <memory>
#include <vector>

class ITBasicCallControl;
class ITCallInfo;

// Every getter and operation below either answers or throws TapiError;
// none of them waits for the telephony service's event thread, so they may
// be called from inside an event handler.

// One address (line appearance) of a telephony device. The object that
// implements it also implements ITAddressCapabilities and
// ITAddressTranslation; ask for them with std::dynamic_pointer_cast.
class ITAddress
{
public:
    virtual ~ITAddress() = default;

    virtual QString get_AddressName() const = 0;
    // The file name of the service provider that owns the address.
    virtual QString get_ServiceProviderName() const = 0;
    // The number other parties dial to reach this address.
    virtual QString get_DialableAddress() const = 0;
    virtual ADDRESS_STATE get_State() const = 0;

    // A new idle outgoing call to destination. Nothing is dialed until
    // Connect (or, for a park orbit number, Unpark) is called on it.
    // Throws TAPI_E_NOTSUPPORTED when the address cannot make calls and
    // TAPI_E_INVALADDRESS for an empty or unusable destination.
    virtual std::shared_ptr<ITBasicCallControl> CreateCall(const QString &destination,
                                                           qint32 addressType,
                                                           qint32 mediaTypes) = 0;

    // The calls under way on this address (dialed, ringing, connected or
    // held), oldest first. A created call joins once it is dialed; a call
    // leaves once it is disconnected.
    virtual std::vector<std::shared_ptr<ITCallInfo>> get_Calls() const = 0;

    // The message-waiting lamp of the address. Changing it raises
    // TE_ADDRESS with AE_MSGWAITON or AE_MSGWAITOFF.
    virtual bool get_MessageWaiting() const = 0;
    virtual void put_MessageWaiting(bool on) = 0;
};

// The capabilities of an address: what it supports and how it is known.
class ITAddressCapabilities
{
public:
    virtual ~ITAddressCapabilities() = default;

    // Throws TAPI_E_NOTSUPPORTED for a capability the provider does not report.
    virtual qint32 get_AddressCapability(ADDRESS_CAPABILITY capability) const = 0;
    virtual QString get_AddressCapabilityString(ADDRESS_CAPABILITY_STRING capability) const = 0;
};

// The result of an address translation.
class ITAddressTranslationInfo
{
public:
    virtual ~ITAddressTranslationInfo() = default;

    // What is sent to the switch.
    virtual QString get_DialableString() const = 0;
    // What may be shown to the user (calling-card digits hidden).
    virtual QString get_DisplayableString() const = 0;
    virtual qint32 get_CurrentCountryCode() const = 0;
    virtual qint32 get_DestinationCountryCode() const = 0;
    // LINETRANSLATERESULT_ bits.
    virtual qint32 get_TranslationResults() const = 0;
};

// Turns a canonical number ("+1 (416) 555-1234") into the digits to dial
// from the current dialing location.
class ITAddressTranslation
{
public:
    virtual ~ITAddressTranslation() = default;

    // card is the calling card (0: none); translateOptions are
    // LINETRANSLATEOPTION_ bits.
    virtual std::shared_ptr<ITAddressTranslationInfo> TranslateAddress(const QString &addressToTranslate,
                                                                       qint32 card,
                                                                       qint32 translateOptions) = 0;
};

// Walks a list of addresses, one at a time.
class IEnumAddress
{
public:
    virtual ~IEnumAddress() = default;

    // Stores the next address and answers true, or answers false (leaving
    // address untouched) when there are no more.
    virtual bool Next(std::shared_ptr<ITAddress> &address) = 0;
    virtual void Reset() = 0;
};
