/*
 * Keeps the state of one live call: its two service objects, its timing across state changes, and
 * the snapshot handed to call-event procedures. SetState turns time stamps into durations as the
 * call passes through connected, hold and disconnected. RemoteNumber and FillCallRec read the call
 * info and swallow failed reads, so one unreadable item never stops the rest.
 */
#include "TLxTapiCall.h"

#include "CallStateText.h"
#include "DayTime.h"
#include "ITCallInfo.h"
#include "TWhcCallRec.h"
#include "TapiReads.h"

// CallTime is declared before LastChange, so LastChange copies a creation time that is already
// set, and the first SetState measures from it.
TLxTapiCall::TLxTapiCall()
    : CallTime(DayTime::now())
    , LastChange(CallTime)
{
}

std::shared_ptr<ITBasicCallControl> TLxTapiCall::GetBasicCallControl() const
{
    if (m_callControl)
        return m_callControl;
    // With no stored control this casts the call info itself; the cast gives null when the call
    // info is null or does not offer basic call control.
    return std::dynamic_pointer_cast<ITBasicCallControl>(m_callInfo);
}

std::shared_ptr<ITAddressCapabilities> TLxTapiCall::GetAddressCapabilities() const
{
    if (!m_callInfo)
        return nullptr;
    return TapiReads::orFallback(
        [this] { return std::dynamic_pointer_cast<ITAddressCapabilities>(m_callInfo->get_Address()); },
        std::shared_ptr<ITAddressCapabilities>());
}

void TLxTapiCall::SetState(int state, double now)
{
    // Example in days: created at 1.000; connected at 1.001 gives RingTime 0.001; hold at 1.003
    // adds nothing; connected at 1.004 adds 0.001 to HoldTime; disconnected at 1.006 turns
    // CallTime into 0.006.
    if (state == CS_CONNECTED) {
        if (State == CS_HOLD)
            HoldTime += now - LastChange;
        else
            RingTime = now - LastChange;
    } else if (state == CS_DISCONNECTED) {
        if (State == CS_HOLD)
            HoldTime += now - LastChange;
        // RingTime still 0, as for a call that never connected, takes the whole last interval.
        if (RingTime == 0)
            RingTime = now - LastChange;
        CallTime = now - CallTime;
    }
    PrevState = State;
    State = state;
    LastChange = now;
}

void TLxTapiCall::SetState(int state)
{
    SetState(state, DayTime::now());
}

QString TLxTapiCall::RemoteNumber() const
{
    if (!DialedNumber.trimmed().isEmpty())
        return DialedNumber;
    if (!m_callInfo)
        return {};
    // The stored Inbound flag chooses the number here, while FillCallRec decides by the origin the
    // service reports.
    const CALLINFO_STRING item = Inbound ? CIS_CALLERIDNUMBER : CIS_CALLEDIDNUMBER;
    return TapiReads::orFallback([&] { return m_callInfo->get_CallInfoString(item); }, QString());
}

void TLxTapiCall::FillCallRec(TWhcCallRec &record) const
{
    // CallID is set even without call info; every other field then keeps its old value.
    record.CallID = ID();
    if (!m_callInfo)
        return;
    const ITCallInfo &call = *m_callInfo;

    // Each field is read on its own: one that fails keeps its old value.
    auto fill = [](auto &field, auto read) {
        try {
            field = read();
        } catch (const TapiError &) {
        }
    };
    // Each reader captures call by reference; this holds because fill runs every reader at once,
    // inside this function.
    auto string = [&](CALLINFO_STRING item) { return [&call, item] { return call.get_CallInfoString(item); }; };

    fill(record.Appearance, [&] {
        const auto address = call.get_Address();
        const QString dialable = address->get_DialableAddress();
        // A dialable address of blanks only counts as missing, so the address name is used; if the
        // address itself cannot be read, Appearance is left unchanged.
        return dialable.trimmed().isEmpty() ? address->get_AddressName() : dialable;
    });
    // Only the outbound bit of the origin matters, and any other origin counts as inbound. For
    // example, an outbound call records the called party as RemoteNumber and RemoteName.
    auto outbound = [&] { return (quint32(call.get_CallInfoLong(CIL_ORIGIN)) & LINECALLORIGIN_OUTBOUND) != 0; };
    fill(record.RemoteNumber, [&] { return call.get_CallInfoString(outbound() ? CIS_CALLEDIDNUMBER : CIS_CALLERIDNUMBER); });
    fill(record.RemoteName, [&] { return call.get_CallInfoString(outbound() ? CIS_CALLEDIDNAME : CIS_CALLERIDNAME); });

    fill(record.CallerIdName, string(CIS_CALLERIDNAME));
    fill(record.CallerIdNumber, string(CIS_CALLERIDNUMBER));
    fill(record.CalledIdName, string(CIS_CALLEDIDNAME));
    fill(record.CalledIdNumber, string(CIS_CALLEDIDNUMBER));
    fill(record.ConnectedIdName, string(CIS_CONNECTEDIDNAME));
    fill(record.ConnectedIdNumber, string(CIS_CONNECTEDIDNUMBER));
    fill(record.RedirectionIdName, string(CIS_REDIRECTIONIDNAME));
    fill(record.RedirectionIdNumber, string(CIS_REDIRECTIONIDNUMBER));
    fill(record.RedirectingIdName, string(CIS_REDIRECTINGIDNAME));
    fill(record.RedirectingIdNumber, string(CIS_REDIRECTINGIDNUMBER));
    fill(record.CalledPartyFriendlyName, string(CIS_CALLEDPARTYFRIENDLYNAME));
    fill(record.Comment, string(CIS_COMMENT));
    fill(record.DisplayableAddress, string(CIS_DISPLAYABLEADDRESS));
    fill(record.CallingPartyId, string(CIS_CALLINGPARTYID));

    fill(record.Origin, [&] { return call.get_CallInfoLong(CIL_ORIGIN); });
    fill(record.OriginDesc, [&] { return outbound() ? CallStateText::outbound() : CallStateText::inbound(); });
    fill(record.Trunk, [&] { return call.get_CallInfoLong(CIL_TRUNK); });
    fill(record.CallState, [&] { return qint32(call.get_CallState()); });
    fill(record.CallStateDesc, [&] { return CallStateText::forState(call.get_CallState()); });
}
