/*
 * Handles the telephony call events for the call list: notifications add a call, info changes
 * refresh its row, and state changes drive the call pops, the call events and end-of-call logging.
 * Pops and call events are posted, so they run after the handler returns. Delayed offer pops wait
 * in single-shot timers keyed by call id.
 */
#include "TLxCallTracker.h"

#include "ILxCallEventHandler.h"
#include "ILxCallLog.h"
#include "TLxCallList.h"
#include "TLxTapiCalls.h"
#include "TWhcCallRec.h"
#include "TapiEvents.h"
#include "TdmQelConfigCnt.h"

#include <QCoreApplication>
#include <QTimer>

using namespace ClientEvents;

TLxCallTracker::TLxCallTracker(TLxCallList *calls, TdmQelConfigCnt *settings, QObject *popTarget, QObject *parent)
    : QObject(parent), m_calls(calls), m_settings(settings), m_popTarget(popTarget)
{
}

TLxCallTracker::~TLxCallTracker() = default;

void TLxCallTracker::OnCallNotify(const std::shared_ptr<ITCallNotificationEvent> &event)
{
    // AddCall ignores a call it already holds, so a repeated notification adds no row.
    m_calls->AddCall(event->get_Call(), nullptr, QString());
}

void TLxCallTracker::OnCallInfoChange(const std::shared_ptr<ITCallInfoChangeEvent> &event)
{
    const int index = m_calls->Calls()->IndexOf(event->get_Call());
    if (index >= 0)
        m_calls->CallChanged(m_calls->Calls()->Items(index));
}

void TLxCallTracker::OnCallState(const std::shared_ptr<ITCallStateEvent> &event)
{
    const auto callInfo = event->get_Call();
    const int index = m_calls->Calls()->IndexOf(callInfo);
    if (index < 0)
        return;
    TLxTapiCall *call = m_calls->Calls()->Items(index);
    const int state = event->get_State();
    call->SetState(state);

    // The switch judges the change from call->PrevState as it stands after SetState.
    switch (state) {
    case CS_INPROGRESS:
        PostCallEvent(EventOriginate, *call);
        break;
    case CS_CONNECTED:
        if (call->PrevState == CS_HOLD) {
            PostCallEvent(EventUnhold, *call);
        } else if (call->PrevState == CS_INPROGRESS || call->PrevState == CS_OFFERING) {
            if (call->Inbound)
                PostInboundPopOnAnswer(call->ID());
            else if (m_settings->GetAutoPopOut())
                PostPop(WM_POP_OUTBOUND, call->ID());
            PostCallEvent(EventConnect, *call);
        } else if (call->PrevState == CS_IDLE && call->Inbound) {
            // Unparked here: the call was never seen offering.
            if (m_settings->GetAutoPopIn() && m_settings->GetAutoPopOnAnswer())
                PostPop(WM_POP_INBOUND, call->ID());
            else if (m_settings->GetAutoPopIn())
                ScheduleOfferPop(call->ID());
            PostCallEvent(EventConnect, *call);
        }
        break;
    case CS_DISCONNECTED:
        // The call is logged and its event built before RemoveCall deletes the item; the handler
        // returns here because call no longer points at a live item.
        if (m_callLog)
            m_callLog->WriteCall(*call);
        PostCallEvent(EventDisconnect, *call);
        m_calls->RemoveCall(callInfo);
        return;
    case CS_OFFERING:
        call->Inbound = true;
        // The offer pop is scheduled only when pop on answer is off, leaving that case to the
        // connected state.
        if (m_settings->GetAutoPopIn() && !m_settings->GetAutoPopOnAnswer())
            ScheduleOfferPop(call->ID());
        PostCallEvent(EventOffering, *call);
        break;
    case CS_HOLD:
        PostCallEvent(EventHold, *call);
        break;
    default:
        break;
    }
    m_calls->CallChanged(call);
}

void TLxCallTracker::PostInboundPopOnAnswer(int callId)
{
    if (m_settings->GetAutoPopIn() && m_settings->GetAutoPopOnAnswer())
        PostPop(WM_POP_INBOUND, callId);
}

void TLxCallTracker::PostCallEvent(CallEventKind kind, const TLxTapiCall &call)
{
    if (!m_eventHandler || !m_eventHandler->IsEventEnabled(kind))
        return;
    // The record is filled now, so the event carries the call's values as of this state change.
    TWhcCallRec record;
    call.FillCallRec(record);
    QCoreApplication::postEvent(m_eventHandler->EventWindow(), new CallEvent(kind, std::move(record)));
}

void TLxCallTracker::PostPop(QEvent::Type type, int callId)
{
    QCoreApplication::postEvent(m_popTarget, new CallPopEvent(type, callId));
}

void TLxCallTracker::ScheduleOfferPop(int callId)
{
    if (m_settings->GetAutoPopOffer()) {
        PostPop(WM_POP_INBOUND, callId);
        return;
    }
    // A second schedule for the same call while its timer waits is dropped.
    if (m_offerTimers.contains(callId))
        return;
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    // Seconds to milliseconds, with a negative delay treated as zero: a delay of 5 waits 5000 ms.
    timer->setInterval(std::max(0, m_settings->GetAutoPopOfferDelay()) * 1000);
    connect(timer, &QTimer::timeout, this, [this, callId, timer] {
        m_offerTimers.remove(callId);
        // deleteLater, because the timer is still emitting the signal that runs this slot.
        timer->deleteLater();
        PostPop(WM_POP_INBOUND, callId);
    });
    m_offerTimers.insert(callId, timer);
    timer->start();
}
