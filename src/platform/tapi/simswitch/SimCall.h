#pragma once

#include "ITCallInfo.h"

#include <QHash>

#include <array>
#include <memory>
#include <optional>

class SimAddress;
class SimCallHub;
class SwitchCore;

// A party outside the switch, reached over a trunk.
struct OutsideParty
{
    QString number;
    QString name;
    qint32 trunk = 0;
};

// One call as one line of the switch sees it. An internal call between two
// lines is two SimCalls, each the other's peer; a call to or from outside
// is one SimCall whose far end is an OutsideParty. Every member is read and
// written by the switch core under its lock; the interface methods forward
// to the core.
class SimCall : public ITCallInfo, public ITBasicCallControl, public ITLegacyCallMediaControl,
                public std::enable_shared_from_this<SimCall>
{
public:
    SimCall(std::weak_ptr<SwitchCore> core, std::shared_ptr<SimAddress> address, qint32 id);

    // ITCallInfo
    std::shared_ptr<ITAddress> get_Address() const override;
    CALL_STATE get_CallState() const override;
    CALL_PRIVILEGE get_Privilege() const override;
    std::shared_ptr<ITCallHub> get_CallHub() const override;
    qint32 get_CallInfoLong(CALLINFO_LONG item) const override;
    void put_CallInfoLong(CALLINFO_LONG item, qint32 value) override;
    QString get_CallInfoString(CALLINFO_STRING item) const override;
    void put_CallInfoString(CALLINFO_STRING item, const QString &value) override;
    QByteArray get_CallInfoBuffer(CALLINFO_BUFFER item) const override;
    void put_CallInfoBuffer(CALLINFO_BUFFER item, const QByteArray &value) override;

    // ITBasicCallControl
    void Connect(bool sync) override;
    void Answer() override;
    void Disconnect(DISCONNECT_CODE code) override;
    void Hold(bool hold) override;
    void SwapHold(const std::shared_ptr<ITBasicCallControl> &heldCall) override;
    void ParkDirect(const QString &parkAddress) override;
    QString ParkIndirect() override;
    void Unpark() override;
    void BlindTransfer(const QString &destination) override;
    void Transfer(const std::shared_ptr<ITBasicCallControl> &consultationCall, bool sync) override;
    void Conference(const std::shared_ptr<ITBasicCallControl> &consultationCall, bool sync) override;
    void Finish(FINISH_MODE mode) override;
    void RemoveFromConference() override;

    // ITLegacyCallMediaControl
    void GenerateDigits(const QString &digits, qint32 digitMode) override;
    void DetectDigits(qint32 digitMode) override;

    qint32 id() const { return m_id; }
    const std::shared_ptr<SimAddress> &address() const { return m_address; }

private:
    friend class SwitchCore;

    std::shared_ptr<SwitchCore> core() const;

    const std::weak_ptr<SwitchCore> m_core;
    const std::shared_ptr<SimAddress> m_address;
    const qint32 m_id;

    CALL_STATE m_state = CS_IDLE;
    CALL_PRIVILEGE m_privilege = CP_OWNER;
    bool m_createdByApp = false;   // made with CreateCall: reported without a notification
    bool m_notified = false;       // TE_CALLNOTIFICATION has been raised
    bool m_live = false;           // listed on its address (not yet disconnected)
    CALL_STATE_EVENT_CAUSE m_endCause = CEC_NONE;   // why it was disconnected
    QString m_destination;         // what CreateCall was given
    std::array<QString, CallInfoStringCount> m_strings;
    std::array<QByteArray, CallInfoBufferCount> m_buffers;
    QHash<qint32, qint32> m_longs;

    std::weak_ptr<SimCall> m_peer;           // the far end when it is a line of this switch
    std::optional<OutsideParty> m_outside;   // the far end when it is outside
    bool m_farEndAnswered = false;
    std::shared_ptr<SimCallHub> m_hub;

    std::weak_ptr<SimCall> m_consultFor;     // the primary call of a consultation call
    bool m_conferenceMember = false;
    qint32 m_detectMode = 0;
    QString m_digitsSent;
};
