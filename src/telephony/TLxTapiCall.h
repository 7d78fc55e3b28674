#pragma once

#include "TLxCollection.h"

#include <QString>

#include <memory>

class ITAddressCapabilities;
class ITBasicCallControl;
class ITCallInfo;
struct TWhcCallRec;

// One live call known to the client, with the timing the call history
// records. Times are day counts (see DayTime.h): the creation time, which
// becomes the call's total duration when it is disconnected; the time on
// hold; the ring time (until it was connected); and the last state change.
class TLxTapiCall : public TLxCollectionItem<TLxTapiCall>
{
public:
    TLxTapiCall();

    std::shared_ptr<ITCallInfo> CallInfo() const { return m_callInfo; }
    void SetCallInfo(std::shared_ptr<ITCallInfo> callInfo) { m_callInfo = std::move(callInfo); }
    std::shared_ptr<ITBasicCallControl> CallControl() const { return m_callControl; }
    void SetCallControl(std::shared_ptr<ITBasicCallControl> callControl) { m_callControl = std::move(callControl); }

    // The stored call control, else the call info's own; null when neither.
    std::shared_ptr<ITBasicCallControl> GetBasicCallControl() const;
    // The capabilities of the call's address; null without call info or
    // when they cannot be read.
    std::shared_ptr<ITAddressCapabilities> GetAddressCapabilities() const;

    // Records a state change at time now (days): accumulates hold time,
    // sets the ring time when the call connects (not when it comes back
    // from hold), and turns the creation time into the call's duration when
    // it is disconnected.
    void SetState(int state, double now);
    void SetState(int state);

    // The number as dialed; else the caller's number for an inbound call
    // and the called number for any other. Empty when it cannot be read.
    QString RemoteNumber() const;

    // Fills each field of the record it can read; a failed read leaves
    // that field as it was.
    void FillCallRec(TWhcCallRec &record) const;

    QString DialedNumber;
    int State = 0;
    int PrevState = 0;
    QString AccountCode;
    bool Inbound = false;
    double CallTime;      // creation time, then the total duration
    double HoldTime = 0;
    double RingTime = 0;
    double LastChange;
    bool CancelCallWaiting = false;
    bool ForceLocal = false;
    bool ForceLongDistance = false;
    bool ForceOutsideLine = false;

private:
    std::shared_ptr<ITCallInfo> m_callInfo;
    std::shared_ptr<ITBasicCallControl> m_callControl;
};
