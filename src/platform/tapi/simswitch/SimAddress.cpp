/*
 * Implements one line of the simulated switch as a telephony address. Fixed facts (name, dialable
 * address, capabilities, ids) come straight from the line configuration and the constants below.
 * Anything live (calls, message waiting, creating calls) is forwarded to the switch core, reached
 * through a weak pointer that core() locks on each use. Once the core is gone, only the forwarding
 * methods fail; the configuration getters keep answering.
 */
#include "SimAddress.h"

#include "AddressTranslation.h"
#include "SimCall.h"
#include "SwitchCore.h"
#include "TapiError.h"

namespace {

// Values reported by get_AddressCapability; the conference limit is reported only for lines that
// have the set-up-conference call feature.
constexpr qint32 LineBearerModeVoice = 0x1;
constexpr qint32 MaxActiveCalls = 8;
constexpr qint32 MaxOnHoldCalls = 8;
constexpr qint32 MaxConferenceParties = 6;
constexpr qint32 MaxCallDataSize = 4096;

} // namespace

SimAddress::SimAddress(std::weak_ptr<SwitchCore> core, const SwitchLineConfig &line,
                       qint32 permanentDeviceId, qint32 lineId, qint32 addressId,
                       const QString &providerName)
    : m_core(std::move(core))
    , m_line(line)
    , m_permanentDeviceId(permanentDeviceId)
    , m_lineId(lineId)
    , m_addressId(addressId)
    , m_providerName(providerName)
{
}

std::shared_ptr<SwitchCore> SimAddress::core() const
{
    // The core is held weakly, so an address that outlives the service throws E_UNEXPECTED here
    // instead of using a destroyed core.
    std::shared_ptr<SwitchCore> core = m_core.lock();
    if (!core)
        throw TapiError(E_UNEXPECTED, QStringLiteral("The telephony service has shut down."));
    return core;
}

QString SimAddress::get_AddressName() const
{
    return m_line.name;
}

QString SimAddress::get_ServiceProviderName() const
{
    return m_providerName;
}

QString SimAddress::get_DialableAddress() const
{
    return m_line.dialableAddress;
}

ADDRESS_STATE SimAddress::get_State() const
{
    // The simulated line is always reported in service; no other state is produced.
    return AS_INSERVICE;
}

std::shared_ptr<ITBasicCallControl> SimAddress::CreateCall(const QString &destination, qint32 addressType,
                                                           qint32 mediaTypes)
{
    // shared_from_this requires this address to be owned by a shared_ptr; the core is given that
    // owning pointer, which is what a SimCall's constructor takes.
    return core()->createCall(shared_from_this(), destination, addressType, mediaTypes);
}

std::vector<std::shared_ptr<ITCallInfo>> SimAddress::get_Calls() const
{
    const auto calls = core()->callsOn(*this);
    // Converts each call pointer in the core's list into an ITCallInfo pointer.
    return {calls.begin(), calls.end()};
}

bool SimAddress::get_MessageWaiting() const
{
    return core()->messageWaiting(*this);
}

void SimAddress::put_MessageWaiting(bool on)
{
    core()->setMessageWaiting(*this, on);
}

qint32 SimAddress::get_AddressCapability(ADDRESS_CAPABILITY capability) const
{
    switch (capability) {
    case AC_ADDRESSTYPES:
        return LINEADDRESSTYPE_PHONENUMBER;
    case AC_BEARERMODES:
        return LineBearerModeVoice;
    case AC_MAXACTIVECALLS:
        return MaxActiveCalls;
    case AC_MAXONHOLDCALLS:
        return MaxOnHoldCalls;
    case AC_MAXNUMCONFERENCE:
        return hasCallFeature(LINECALLFEATURE_SETUPCONF) ? MaxConferenceParties : 0;
    case AC_MONITORDIGITSUPPORT:
        return m_line.monitorDigitSupport;
    case AC_GENERATEDIGITSUPPORT:
        return m_line.generateDigitSupport;
    case AC_CALLFEATURES1:
        return qint32(m_line.callFeatures);
    case AC_CALLFEATURES2:
        return 0;
    case AC_ADDRESSFEATURES:
        return qint32(m_line.addressFeatures);
    case AC_MAXCALLDATASIZE:
        return MaxCallDataSize;
    case AC_LINEID:
        return m_lineId;
    case AC_ADDRESSID:
        return m_addressId;
    case AC_PERMANENTDEVICEID:
        return m_permanentDeviceId;
    // Capabilities not listed above throw TAPI_E_NOTSUPPORTED rather than returning 0, whereas
    // AC_CALLFEATURES2 is listed and reports 0.
    default:
        throw TapiError(TAPI_E_NOTSUPPORTED, QStringLiteral("The address does not report this capability."));
    }
}

QString SimAddress::get_AddressCapabilityString(ADDRESS_CAPABILITY_STRING capability) const
{
    switch (capability) {
    case ACS_PROTOCOL:
        return QStringLiteral("PSTN");
    case ACS_ADDRESSDEVICESPECIFIC:
    case ACS_LINEDEVICESPECIFIC:
        return QString();
    case ACS_PROVIDERSPECIFIC:
        return m_line.providerSpecific;
    case ACS_SWITCHSPECIFIC:
        return m_line.switchSpecific;
    case ACS_PERMANENTDEVICEGUID:
        // The permanent device id, taken as unsigned and written as 12 lowercase hex digits, fills
        // the last group; for example, id 42 gives {00000000-0000-0000-0000-00000000002a}.
        return QStringLiteral("{00000000-0000-0000-0000-%1}").arg(quint32(m_permanentDeviceId), 12, 16, QLatin1Char('0'));
    }
    // Reached only for values missing from the switch, since every listed case returns.
    throw TapiError(TAPI_E_NOTSUPPORTED, QStringLiteral("The address does not report this capability."));
}

std::shared_ptr<ITAddressTranslationInfo> SimAddress::TranslateAddress(const QString &addressToTranslate,
                                                                       qint32 card, qint32 translateOptions)
{
    // The translation depends only on the arguments, not on this line's configuration.
    return translateCanonicalAddress(addressToTranslate, card, translateOptions);
}
