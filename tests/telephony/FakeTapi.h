/*
 * In-memory doubles for the telephony interfaces. Each getter either returns a public field that a
 * test set beforehand or throws a TapiError through failIf when a flag is set or a requested entry
 * is missing. A test builds Address and Call objects, puts the addresses into Service::addresses,
 * and hands the Service to the code under test. Afterwards it reads back what was recorded:
 * registrations, the event sink, the filter, and the initialize and shutdown counts. Events are
 * built around calls or addresses and can be pushed through the recorded sink.
 */
#pragma once

// In-memory stand-ins for the telephony service, its addresses, calls and
// events, each able to fail on demand, for testing the client's model and
// wrapper without a switch.

#include "ITAddress.h"
#include "ITCallInfo.h"
#include "ITTAPI.h"
#include "TapiError.h"
#include "TapiEvents.h"

#include <QHash>
#include <QList>

#include <functional>
#include <optional>

namespace Fake {

// The single point through which every fake reports a failure, so all fakes fail the same way: a
// TapiError with E_FAIL.
inline void failIf(bool fail)
{
    if (fail)
        throw TapiError(E_FAIL, QStringLiteral("Fake failure"));
}

// Implements both the address interface and the capabilities interface, so code that looks for
// capabilities on an address finds them on the same object.
class Address : public ITAddress, public ITAddressCapabilities
{
public:
    Address(qint32 deviceId, qint32 addressId, QString name = {})
        : name(name.isEmpty() ? QStringLiteral("Line %1.%2").arg(deviceId).arg(addressId) : name)
    {
        capabilities[AC_PERMANENTDEVICEID] = deviceId;
        capabilities[AC_ADDRESSID] = addressId;
        capabilities[AC_LINEID] = deviceId * 10;
        capabilities[AC_ADDRESSFEATURES] = qint32(LINEADDRFEATURE_MAKECALL);
        capabilities[AC_CALLFEATURES1] = qint32(LINECALLFEATURE_DIAL);
    }

    QString get_AddressName() const override { return name; }
    QString get_ServiceProviderName() const override { return provider; }
    QString get_DialableAddress() const override { return dialable; }
    ADDRESS_STATE get_State() const override { return ADDRESS_STATE(0); }
    std::shared_ptr<ITBasicCallControl> CreateCall(const QString &, qint32, qint32) override
    {
        TapiError::raise(E_NOTIMPL);
    }
    std::vector<std::shared_ptr<ITCallInfo>> get_Calls() const override { return {}; }
    bool get_MessageWaiting() const override { return false; }
    void put_MessageWaiting(bool) override {}

    qint32 get_AddressCapability(ADDRESS_CAPABILITY capability) const override
    {
        // Fails both for a capability the test marked in failingCapabilities and for one that was
        // never set, so erasing an entry from capabilities also makes it fail.
        failIf(failingCapabilities.contains(capability) || !capabilities.contains(capability));
        return capabilities.value(capability);
    }
    QString get_AddressCapabilityString(ADDRESS_CAPABILITY_STRING capability) const override
    {
        // Strings have no failure list; only an absent entry throws.
        failIf(!strings.contains(capability));
        return strings.value(capability);
    }

    // Public so a test can rename the address after construction.
    QString name;
    QString provider = QStringLiteral("fake.tsp");
    QString dialable;
    QHash<int, qint32> capabilities;
    QHash<int, QString> strings;
    // Checked before the stored value, so a capability can hold a value and still throw.
    QList<int> failingCapabilities;
};

// An address that offers no capabilities at all.
class BareAddress : public ITAddress
{
public:
    // Unlike Address, this class does not derive from ITAddressCapabilities, so a lookup for
    // capabilities on it finds none.
    QString get_AddressName() const override { return QStringLiteral("bare"); }
    QString get_ServiceProviderName() const override { return {}; }
    QString get_DialableAddress() const override { return {}; }
    ADDRESS_STATE get_State() const override { return ADDRESS_STATE(0); }
    std::shared_ptr<ITBasicCallControl> CreateCall(const QString &, qint32, qint32) override
    {
        TapiError::raise(E_NOTIMPL);
    }
    std::vector<std::shared_ptr<ITCallInfo>> get_Calls() const override { return {}; }
    bool get_MessageWaiting() const override { return false; }
    void put_MessageWaiting(bool) override {}
};

// One object serves as both call info and call control. Info reads come from the public fields,
// and every control action does nothing.
class Call : public ITCallInfo, public ITBasicCallControl
{
public:
    // failAddress and failState let a test break one attribute while the rest of the call still
    // answers.
    std::shared_ptr<ITAddress> get_Address() const override
    {
        failIf(failAddress);
        return address;
    }
    CALL_STATE get_CallState() const override
    {
        failIf(failState);
        return state;
    }
    CALL_PRIVILEGE get_Privilege() const override { return CALL_PRIVILEGE(0); }
    std::shared_ptr<ITCallHub> get_CallHub() const override { return nullptr; }
    // A missing entry throws, the same as an unset capability on Address.
    qint32 get_CallInfoLong(CALLINFO_LONG item) const override
    {
        failIf(!longs.contains(item));
        return longs.value(item);
    }
    // Writes go into the same hash that reads use, so a value put by the code under test can be
    // read back, or checked by the test.
    void put_CallInfoLong(CALLINFO_LONG item, qint32 value) override { longs[item] = value; }
    QString get_CallInfoString(CALLINFO_STRING item) const override
    {
        failIf(!strings.contains(item));
        return strings.value(item);
    }
    void put_CallInfoString(CALLINFO_STRING item, const QString &value) override { strings[item] = value; }
    QByteArray get_CallInfoBuffer(CALLINFO_BUFFER) const override { return {}; }
    void put_CallInfoBuffer(CALLINFO_BUFFER, const QByteArray &) override {}

    // The control actions record nothing, so tests can only observe a call through its info
    // fields.
    void Connect(bool) override {}
    void Answer() override {}
    void Disconnect(DISCONNECT_CODE) override {}
    void Hold(bool) override {}
    void SwapHold(const std::shared_ptr<ITBasicCallControl> &) override {}
    void ParkDirect(const QString &) override {}
    QString ParkIndirect() override { return {}; }
    void Unpark() override {}
    void BlindTransfer(const QString &) override {}
    void Transfer(const std::shared_ptr<ITBasicCallControl> &, bool) override {}
    void Conference(const std::shared_ptr<ITBasicCallControl> &, bool) override {}
    void Finish(FINISH_MODE) override {}
    void RemoveFromConference() override {}

    // Null unless the test sets it; get_Address then returns null without throwing.
    std::shared_ptr<ITAddress> address;
    CALL_STATE state = CS_IDLE;
    bool failAddress = false;
    bool failState = false;
    QHash<int, qint32> longs;
    QHash<int, QString> strings;
};

// Reports a fixed state, CS_CONNECTED unless given, with a cause and callback instance of zero.
class CallStateEvent : public ITCallStateEvent
{
public:
    explicit CallStateEvent(std::shared_ptr<ITCallInfo> call, CALL_STATE state = CS_CONNECTED)
        : call(std::move(call)), state(state) {}
    // A null call throws instead of being returned, so an event without a call acts like a failed
    // read.
    std::shared_ptr<ITCallInfo> get_Call() const override
    {
        failIf(!call);
        return call;
    }
    CALL_STATE get_State() const override { return state; }
    CALL_STATE_EVENT_CAUSE get_Cause() const override { return CALL_STATE_EVENT_CAUSE(0); }
    qint32 get_CallbackInstance() const override { return 0; }

    std::shared_ptr<ITCallInfo> call;
    CALL_STATE state;
};

// An event that carries an address (TE_ADDRESS or TE_TAPIOBJECT).
template<typename Interface, typename Kind>
class AddressCarryingEvent : public Interface
{
public:
    explicit AddressCarryingEvent(std::shared_ptr<ITAddress> address) : address(std::move(address)) {}
    // The event kind is always the zero value of Kind.
    Kind get_Event() const override { return Kind(0); }
    // A null address throws, the same as CallStateEvent with a null call.
    std::shared_ptr<ITAddress> get_Address() const override
    {
        failIf(!address);
        return address;
    }

    std::shared_ptr<ITAddress> address;
};

using AddressEvent = AddressCarryingEvent<ITAddressEvent, ADDRESS_EVENT>;

// Adds only the callback instance that the object-event interface needs, fixed at zero.
class TapiObjectEvent : public AddressCarryingEvent<ITTAPIObjectEvent, TAPIOBJECT_EVENT>
{
public:
    using AddressCarryingEvent::AddressCarryingEvent;
    qint32 get_CallbackInstance() const override { return 0; }
};

// Hands out its addresses one at a time in order. Next returns false once past the end and leaves
// its argument untouched.
class AddressList : public IEnumAddress
{
public:
    explicit AddressList(std::vector<std::shared_ptr<ITAddress>> addresses) : m_addresses(std::move(addresses)) {}
    bool Next(std::shared_ptr<ITAddress> &address) override
    {
        if (m_next >= m_addresses.size())
            return false;
        address = m_addresses[m_next++];
        return true;
    }
    // Rewinds so that the same list can be walked again.
    void Reset() override { m_next = 0; }

private:
    std::vector<std::shared_ptr<ITAddress>> m_addresses;
    std::size_t m_next = 0;
};

// What Service keeps from each RegisterCallNotifications call. The other arguments are dropped.
struct Registration
{
    std::shared_ptr<ITAddress> address;
    bool owner;
    qint32 callbackInstance;
};

// A service whose state the test sets through the fields below and then inspects after running the
// code under test.
class Service : public ITTAPI
{
public:
    void Initialize() override { ++initializeCount; }
    void Shutdown() override { ++shutdownCount; }
    // The vector is copied into the list when this is called, so later changes to addresses do not
    // reach an enumerator already handed out.
    std::shared_ptr<IEnumAddress> EnumerateAddresses() override { return std::make_shared<AddressList>(addresses); }
    void put_EventFilter(qint32 filter) override { eventFilter = filter; }
    qint32 get_EventFilter() const override { return eventFilter; }
    qint32 RegisterCallNotifications(const std::shared_ptr<ITAddress> &address, bool, bool owner, qint32,
                                     qint32 callbackInstance) override
    {
        // Compared with the number of registrations so far, so -1 never fails and 1 lets the first
        // registration through and throws on the second, with registrationError as the message.
        if (failRegistrationAt == int(registrations.size()))
            throw TapiError(E_FAIL, registrationError);
        registrations.push_back({address, owner, callbackInstance});
        // Registration cookies start at 101 and rise by one per registration.
        return qint32(registrations.size()) + 100;
    }
    void UnregisterNotifications(qint32) override {}
    qint32 Advise(const std::shared_ptr<ITTAPIEventNotification> &newSink) override
    {
        failIf(failAdvise);
        // Keeping the sink lets a test deliver events to the code under test by calling it
        // directly.
        sink = newSink;
        return 7;
    }
    // Unadvise and UnregisterNotifications do nothing, so sink and registrations keep what was
    // recorded after shutdown.
    void Unadvise(qint32) override {}

    std::vector<std::shared_ptr<ITAddress>> addresses;
    std::vector<Registration> registrations;
    std::shared_ptr<ITTAPIEventNotification> sink;
    qint32 eventFilter = 0;
    int initializeCount = 0;
    int shutdownCount = 0;
    // Zero-based index of the registration to fail; -1 means none.
    int failRegistrationAt = -1;
    QString registrationError = QStringLiteral("Line is busy elsewhere.");
    bool failAdvise = false;
};

} // namespace Fake
