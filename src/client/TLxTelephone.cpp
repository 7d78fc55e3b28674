/*
 * Holds the telephone state shared by the dialing surfaces and turns it into telephony calls.
 * LoadAddresses fills the line list and selects its first line. Dial and Unpark work on the
 * current line, while SendDigit and DisconnectSelected use the call list's selected call. Setters
 * emit change signals so views can follow the state. Dialing consumes the number and the four
 * options only once a call was placed. Failures surface as an error box from Dial and Unpark, and
 * as a false or silent return elsewhere.
 */
#include "TLxTelephone.h"

#include "CallFeatures.h"
#include "DialNumberFilter.h"
#include "ITAddress.h"
#include "ITCallInfo.h"
#include "MessagePresenter.h"
#include "NumberTranslator.h"
#include "TLxCallList.h"
#include "TLxTapiCalls.h"
#include "TLxTapiDevice.h"
#include "TapiDialingAddress.h"
#include "TapiReads.h"
#include "TdmQelConfigCnt.h"

TLxTelephone::TLxTelephone(TLxCallList *calls, TdmQelConfigCnt *settings, QObject *parent)
    : QObject(parent), m_calls(calls), m_settings(settings)
{
}

void TLxTelephone::LoadAddresses(TLxTapiDevice *device)
{
    // The list is rebuilt from scratch; a null device leaves it empty with no current line.
    m_addresses.clear();
    if (device) {
        for (const auto &address : *device->Addresses()) {
            if (address->Hide())
                continue;
            // The trimmed dialable address is preferred; a read that fails or yields only blanks
            // falls back to the line's name.
            QString text =
                TapiReads::orFallback([&] { return address->Address()->get_DialableAddress(); }, QString()).trimmed();
            if (text.isEmpty())
                text = address->AddressName();
            m_addresses.append({text, address.get()});
        }
    }
    // Always emits currentAddressChanged, even when the index stays the same.
    SetCurrentAddressIndex(m_addresses.isEmpty() ? -1 : 0);
}

void TLxTelephone::SetMessageWaiting(bool on)
{
    if (m_messageWaiting == on)
        return;
    m_messageWaiting = on;
    Q_EMIT messageWaitingChanged(on);
}

void TLxTelephone::SetCurrentAddressIndex(int index)
{
    // -1 means no line. An index outside -1 to size-1 is ignored without a signal, while a valid
    // index signals even if it is unchanged.
    if (index < -1 || index >= m_addresses.size())
        return;
    m_currentAddress = index;
    Q_EMIT currentAddressChanged(index);
}

TLxTapiAddress *TLxTelephone::GetCurrentAddress() const
{
    return m_currentAddress >= 0 ? m_addresses.at(m_currentAddress).address : nullptr;
}

void TLxTelephone::SetDialNumber(const QString &text)
{
    // The stored number is the filtered text, so the signal may carry less than was typed.
    m_dialNumber = DialNumberFilter::filter(text);
    Q_EMIT dialNumberChanged(m_dialNumber);
}

void TLxTelephone::ClearDialNumber()
{
    m_dialNumber.clear();
    Q_EMIT dialNumberChanged(m_dialNumber);
}

void TLxTelephone::SetOption(bool &option, bool on)
{
    // Only a real change emits dialOptionsChanged, so setting the same value again stays quiet.
    if (option == on)
        return;
    option = on;
    Q_EMIT dialOptionsChanged();
}

void TLxTelephone::SetCancelCallWaiting(bool on) { SetOption(m_cancelCallWaiting, on); }
void TLxTelephone::SetForceLocal(bool on) { SetOption(m_forceLocal, on); }
void TLxTelephone::SetForceLongDistance(bool on) { SetOption(m_forceLongDistance, on); }
void TLxTelephone::SetForceExternal(bool on) { SetOption(m_forceExternal, on); }

bool TLxTelephone::Dial()
{
    // Without a current line nothing is dialed, and the number and options stay as they are.
    TLxTapiAddress *line = GetCurrentAddress();
    if (!line)
        return false;
    Dialing::DialRequest request;
    request.cancelCallWaiting = m_cancelCallWaiting;
    request.forceLocal = m_forceLocal;
    request.forceLongDistance = m_forceLongDistance;
    request.forceOutsideLine = m_forceExternal;
    request.internal = line->AddrInternal();
    // request.number is the number as entered, trimmed. The call list records it, while the line
    // receives dialString.
    request.number = m_dialNumber.trimmed();

    QString dialString = request.number;
    // With dial-as-entered set, the number goes out untranslated; otherwise the line's address
    // translation and the settings rewrite it.
    if (!m_settings->GetDialAsEntered()) {
        const Dialing::DialingAddress address = Dialing::dialingAddressFor(
            std::dynamic_pointer_cast<ITAddressTranslation>(line->Address()), line->AddrInternal());
        dialString = Dialing::TranslateNumber(request, address, *m_settings);
    }
    // An empty result places no call, whether it comes from an empty number or from a translation
    // that produced nothing.
    if (dialString.isEmpty())
        return false;

    try {
        const auto control = line->Address()->CreateCall(dialString, LINEADDRESSTYPE_PHONENUMBER, TAPIMEDIATYPE_AUDIO);
        // The false argument asks for an asynchronous connect.
        control->Connect(false);
        if (const auto info = std::dynamic_pointer_cast<ITCallInfo>(control)) {
            // A call control that also exposes ITCallInfo joins the call list, carrying the
            // options it was placed with; otherwise the call is placed but not listed.
            TLxTapiCall *call = m_calls->AddCall(info, control, request.number);
            call->CancelCallWaiting = request.cancelCallWaiting;
            call->ForceLocal = request.forceLocal;
            call->ForceLongDistance = request.forceLongDistance;
            call->ForceOutsideLine = request.forceOutsideLine;
        }
    } catch (const TapiError &error) {
        showError(error.message(), QStringLiteral("Dialing Error"));
        return false;
    }
    // Reached only after a successful placement: the number clears and all options reset, with one
    // dialOptionsChanged if any option was set. On failure both stay for a retry.
    ClearDialNumber();
    const bool hadOptions = m_cancelCallWaiting || m_forceLocal || m_forceLongDistance || m_forceExternal;
    m_cancelCallWaiting = m_forceLocal = m_forceLongDistance = m_forceExternal = false;
    if (hadOptions)
        Q_EMIT dialOptionsChanged();
    return true;
}

bool TLxTelephone::DialText(const QString &text)
{
    SetDialNumber(text);
    return Dial();
}

bool TLxTelephone::SendDigit(QChar digit)
{
    if (!QStringLiteral("0123456789*#").contains(digit))
        return false;
    const TLxTapiCall *call = m_calls->SelectedCall();
    if (!call || CallFeatures::state(*call) != CS_CONNECTED)
        return false;
    const auto capabilities = call->GetAddressCapabilities();
    // A line without capabilities, or whose capability read fails, counts as having no digit
    // modes, so no digit is sent.
    const qint32 modes = capabilities ? TapiReads::orFallback(
                                            [&] { return capabilities->get_AddressCapability(AC_GENERATEDIGITSUPPORT); },
                                            qint32(0))
                                      : 0;
    if (!(quint32(modes) & LINEDIGITMODE_DTMF))
        return false;
    // Digits go through the call's legacy media control interface; a control without it sends
    // nothing.
    const auto media = std::dynamic_pointer_cast<ITLegacyCallMediaControl>(call->GetBasicCallControl());
    if (!media)
        return false;
    try {
        media->GenerateDigits(QString(digit), LINEDIGITMODE_DTMF);
        return true;
    } catch (const TapiError &) {
        return false;
    }
}

bool TLxTelephone::DisconnectSelected()
{
    const TLxTapiCall *call = m_calls->SelectedCall();
    return call && Disconnect(*call);
}

bool TLxTelephone::Disconnect(const TLxTapiCall &call)
{
    try {
        // A call placed or answered here has its own control. A call that was only reported has
        // none, so its call hub is cleared instead.
        if (const auto control = call.CallControl()) {
            control->Disconnect(DC_NORMAL);
        } else if (const auto info = call.CallInfo()) {
            const auto hub = info->get_CallHub();
            if (!hub)
                return false;
            hub->Clear();
        } else {
            return false;
        }
        return true;
    } catch (const TapiError &) {
        return false;
    }
}

bool TLxTelephone::Unpark(const QString &parkedAt)
{
    SetDialNumber(parkedAt);
    // parkedAt goes through the same dial-number filter; if nothing survives it, no unpark is
    // tried.
    if (m_dialNumber.isEmpty())
        return false;
    try {
        TLxTapiAddress *line = GetCurrentAddress();
        // A missing line is raised as a TapiError so that it shows in the same Unpark Error box.
        if (!line)
            throw TapiError(TAPI_E_INVALADDRESS, QStringLiteral("No appearance is selected to unpark the call on."));
        const auto control = line->Address()->CreateCall(m_dialNumber, LINEADDRESSTYPE_PHONENUMBER, TAPIMEDIATYPE_AUDIO);
        control->Unpark();
        // The unparked call is listed as inbound with no dialed number.
        if (const auto info = std::dynamic_pointer_cast<ITCallInfo>(control))
            m_calls->AddCall(info, control, QString())->Inbound = true;
    } catch (const TapiError &error) {
        showError(error.message(), QStringLiteral("Unpark Error"));
        return false;
    }
    // Only success clears the dial number; on failure it keeps the filtered parked-at text.
    ClearDialNumber();
    return true;
}

void TLxTelephone::BlindTransfer(const QString &destination)
{
    const TLxTapiCall *call = m_calls->SelectedCall();
    // The state list leaves out the offering state, so a ringing call is not transferred; a call
    // lacking the blind-transfer feature is skipped as well.
    if (!call || !CallFeatures::allows(*call, {LINECALLFEATURE_BLINDTRANSFER},
                                       {CS_IDLE, CS_INPROGRESS, CS_CONNECTED, CS_DISCONNECTED, CS_HOLD, CS_QUEUED}))
        return;
    try {
        if (const auto control = call->GetBasicCallControl())
            control->BlindTransfer(destination);
    } catch (const TapiError &) {
    }
}
