/*
 * Each interface method of a simulated call is a thin forwarder. It locks the switch core through
 * core() and hands this call to the matching core operation, and the core holds the call's state.
 * Only get_Address answers without the core, using the address fixed at construction.
 */
#include "SimCall.h"

#include "SimAddress.h"
#include "SimCallHub.h"
#include "SwitchCore.h"
#include "TapiError.h"

SimCall::SimCall(std::weak_ptr<SwitchCore> core, std::shared_ptr<SimAddress> address, qint32 id)
    : m_core(std::move(core))
    , m_address(std::move(address))
    , m_id(id)
{
}

std::shared_ptr<SwitchCore> SimCall::core() const
{
    std::shared_ptr<SwitchCore> core = m_core.lock();
    // After the core is destroyed, every forwarding method throws E_UNEXPECTED from here.
    if (!core)
        throw TapiError(E_UNEXPECTED, QStringLiteral("The telephony service has shut down."));
    return core;
}

std::shared_ptr<ITAddress> SimCall::get_Address() const
{
    return m_address;
}

CALL_STATE SimCall::get_CallState() const
{
    return core()->state(*this);
}

CALL_PRIVILEGE SimCall::get_Privilege() const
{
    return core()->privilege(*this);
}

std::shared_ptr<ITCallHub> SimCall::get_CallHub() const
{
    return core()->hub(*this);
}

qint32 SimCall::get_CallInfoLong(CALLINFO_LONG item) const
{
    return core()->infoLong(*this, item);
}

void SimCall::put_CallInfoLong(CALLINFO_LONG item, qint32 value)
{
    core()->setInfoLong(*this, item, value);
}

QString SimCall::get_CallInfoString(CALLINFO_STRING item) const
{
    return core()->infoString(*this, item);
}

void SimCall::put_CallInfoString(CALLINFO_STRING item, const QString &value)
{
    core()->setInfoString(*this, item, value);
}

QByteArray SimCall::get_CallInfoBuffer(CALLINFO_BUFFER item) const
{
    return core()->infoBuffer(*this, item);
}

void SimCall::put_CallInfoBuffer(CALLINFO_BUFFER item, const QByteArray &value)
{
    core()->setInfoBuffer(*this, item, value);
}

void SimCall::Connect(bool sync)
{
    core()->connect(*this, sync);
}

void SimCall::Answer()
{
    core()->answer(*this);
}

void SimCall::Disconnect(DISCONNECT_CODE code)
{
    core()->disconnect(*this, code);
}

void SimCall::Hold(bool hold)
{
    core()->hold(*this, hold);
}

void SimCall::SwapHold(const std::shared_ptr<ITBasicCallControl> &heldCall)
{
    // The other call is passed as a raw pointer, so an empty shared_ptr reaches the core as
    // nullptr.
    core()->swapHold(*this, heldCall.get());
}

void SimCall::ParkDirect(const QString &parkAddress)
{
    // ParkDirect and ParkIndirect share one core operation. Passing an address parks the call
    // there and discards the returned string. Passing std::nullopt gives the core no park address,
    // and ParkIndirect returns the core's result.
    core()->park(*this, parkAddress);
}

QString SimCall::ParkIndirect()
{
    return core()->park(*this, std::nullopt);
}

void SimCall::Unpark()
{
    core()->unpark(*this);
}

void SimCall::BlindTransfer(const QString &destination)
{
    core()->blindTransfer(*this, destination);
}

void SimCall::Transfer(const std::shared_ptr<ITBasicCallControl> &consultationCall, bool sync)
{
    // Transfer and Conference share the consultation path and differ only in the third argument:
    // false to transfer, true to conference.
    core()->consult(*this, consultationCall.get(), false, sync);
}

void SimCall::Conference(const std::shared_ptr<ITBasicCallControl> &consultationCall, bool sync)
{
    core()->consult(*this, consultationCall.get(), true, sync);
}

void SimCall::Finish(FINISH_MODE mode)
{
    core()->finish(*this, mode);
}

void SimCall::RemoveFromConference()
{
    core()->removeFromConference(*this);
}

void SimCall::GenerateDigits(const QString &digits, qint32 digitMode)
{
    core()->generateDigits(*this, digits, digitMode);
}

void SimCall::DetectDigits(qint32 digitMode)
{
    core()->detectDigits(*this, digitMode);
}
