#pragma once

#include "TWhcCallRec.h"

#include <QEvent>

// The messages the client's windows post to each other. Each is a typed
// event delivered with QCoreApplication::postEvent, so what a handler posts
// runs after the handler returns, in posting order, and before the next
// telephony event (the telephony wrapper delivers its events through the
// same queue and waits for each). Events carry call ids and value
// snapshots, never pointers to live call items.
namespace ClientEvents {

// The numbers keep the offsets the client has always used above
// QEvent::User, so logs and tests can name them.
inline constexpr QEvent::Type WM_DOCK_CALLS = QEvent::Type(QEvent::User + 0x1400);
inline constexpr QEvent::Type WM_DOCK_PHONE = QEvent::Type(QEvent::User + 0x1401);
inline constexpr QEvent::Type WM_POP_OUTBOUND = QEvent::Type(QEvent::User + 0x1410);
inline constexpr QEvent::Type WM_RUN_MACRO = QEvent::Type(QEvent::User + 0x1411);
inline constexpr QEvent::Type WM_DIAL_SELECTION = QEvent::Type(QEvent::User + 0x1430);
inline constexpr QEvent::Type WM_CALL_EVENT = QEvent::Type(QEvent::User + 0x410);
// The inbound call pop, raised at once or when a call's offer delay ends.
inline constexpr QEvent::Type WM_POP_INBOUND = QEvent::Type(QEvent::User + 0x113);

// The kinds of call event that call-event procedures handle.
enum CallEventKind { EventConnect = 1, EventDisconnect = 2, EventHold = 3, EventOffering = 4, EventOriginate = 5,
                     EventUnhold = 6 };

// A pop for one call: WM_POP_INBOUND or WM_POP_OUTBOUND.
class CallPopEvent : public QEvent
{
public:
    CallPopEvent(QEvent::Type type, int callId) : QEvent(type), m_callId(callId) {}
    int callId() const { return m_callId; }

private:
    int m_callId;
};

// WM_RUN_MACRO: with macroId not 0, that call-pop macro runs against the
// current call; otherwise the call with callId becomes current and its
// direction's pop script runs.
class RunMacroEvent : public QEvent
{
public:
    static constexpr int CurrentCall = 0xFFFF;

    RunMacroEvent(int macroId, int callId) : QEvent(WM_RUN_MACRO), m_macroId(macroId), m_callId(callId) {}
    int macroId() const { return m_macroId; }
    int callId() const { return m_callId; }

private:
    int m_macroId;
    int m_callId;
};

// WM_CALL_EVENT: one call event with the call as it was when it happened.
class CallEvent : public QEvent
{
public:
    CallEvent(CallEventKind kind, TWhcCallRec record) : QEvent(WM_CALL_EVENT), m_kind(kind), m_record(std::move(record))
    {
    }
    CallEventKind kind() const { return m_kind; }
    const TWhcCallRec &record() const { return m_record; }

private:
    CallEventKind m_kind;
    TWhcCallRec m_record;
};

} // namespace ClientEvents
