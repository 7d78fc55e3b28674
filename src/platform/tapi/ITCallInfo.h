#pragma once

#include "TapiConstants.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class ITAddress;
class ITCallHub;

// One call as the telephony service shows it. The object that implements
// ITCallInfo also implements ITBasicCallControl and ITLegacyCallMediaControl:
// std::dynamic_pointer_cast moves between them, and two pointers denote the
// same call exactly when they point to the same object.
//
// Every getter and operation either answers or throws TapiError. None of
// them waits for the service's event thread; the state changes they cause
// are reported afterwards as events.
class ITCallInfo
{
public:
    virtual ~ITCallInfo() = default;

    virtual std::shared_ptr<ITAddress> get_Address() const = 0;
    virtual CALL_STATE get_CallState() const = 0;
    virtual CALL_PRIVILEGE get_Privilege() const = 0;
    // The hub of the parties the call is connected with; null while the
    // call has none (it is idle, or has just been created).
    virtual std::shared_ptr<ITCallHub> get_CallHub() const = 0;

    virtual qint32 get_CallInfoLong(CALLINFO_LONG item) const = 0;
    virtual void put_CallInfoLong(CALLINFO_LONG item, qint32 value) = 0;
    virtual QString get_CallInfoString(CALLINFO_STRING item) const = 0;
    virtual void put_CallInfoString(CALLINFO_STRING item, const QString &value) = 0;
    virtual QByteArray get_CallInfoBuffer(CALLINFO_BUFFER item) const = 0;
    virtual void put_CallInfoBuffer(CALLINFO_BUFFER item, const QByteArray &value) = 0;
};

// Call control. Operations check the call's state and the call features of
// its address (AC_CALLFEATURES1): an operation the address lacks throws
// TAPI_E_NOTSUPPORTED, one the call's state forbids TAPI_E_INVALCALLSTATE.
class ITBasicCallControl
{
public:
    virtual ~ITBasicCallControl() = default;

    // Dials the destination given to CreateCall. With sync false it returns
    // at once; with sync true it returns once the far end has answered, and
    // throws TapiError when it was busy, did not answer or failed (it never
    // waits for the event thread to deliver). Transfer and Conference wait
    // for the consultation call alike when sync is true.
    virtual void Connect(bool sync) = 0;
    virtual void Answer() = 0;
    virtual void Disconnect(DISCONNECT_CODE code) = 0;
    // true puts a connected call on hold, false takes a held call back.
    virtual void Hold(bool hold) = 0;
    // Exchanges this connected call with the held call.
    virtual void SwapHold(const std::shared_ptr<ITBasicCallControl> &heldCall) = 0;

    // Parks the call at the given orbit number.
    virtual void ParkDirect(const QString &parkAddress) = 0;
    // Parks the call at a free orbit and answers the orbit's number.
    virtual QString ParkIndirect() = 0;
    // On a call created for a park orbit number: takes the call parked there.
    virtual void Unpark() = 0;

    virtual void BlindTransfer(const QString &destination) = 0;
    // Starts a consultation transfer to consultationCall (a new call on
    // this call's address); this call goes on hold while the consultation
    // call is dialed. Finish(FM_ASTRANSFER) on the consultation call
    // completes it.
    virtual void Transfer(const std::shared_ptr<ITBasicCallControl> &consultationCall, bool sync) = 0;
    // Starts a conference: consultationCall is dialed and shares this
    // call's hub; Finish(FM_ASCONFERENCE) on it joins it.
    virtual void Conference(const std::shared_ptr<ITBasicCallControl> &consultationCall, bool sync) = 0;
    // Called on a consultation call.
    virtual void Finish(FINISH_MODE mode) = 0;
    virtual void RemoveFromConference() = 0;
};

// Media control of a call: touch-tone digits.
class ITLegacyCallMediaControl
{
public:
    virtual ~ITLegacyCallMediaControl() = default;

    // Sends digits ("0"-"9", "*", "#", "A"-"D") on a connected call; a
    // TE_GENERATEEVENT follows when they have been sent.
    virtual void GenerateDigits(const QString &digits, qint32 digitMode) = 0;
    // Reports digits the far end sends as TE_DIGITEVENT; mode 0 stops.
    virtual void DetectDigits(qint32 digitMode) = 0;
};

// The parties of a call as the switch sees them: the calls of a conference
// or of a consultation.
class ITCallHub
{
public:
    virtual ~ITCallHub() = default;

    // Disconnects every call of the hub.
    virtual void Clear() = 0;
    virtual std::vector<std::shared_ptr<ITCallInfo>> get_Calls() const = 0;
    virtual qint32 get_NumCalls() const = 0;
    virtual CALLHUB_STATE get_State() const = 0;
};
