/*
 * Simulates a telephone switch: the lines built from the configuration, the calls on them, hubs,
 * park orbits and outside trunks, all guarded by one mutex. Application operations on calls and
 * addresses take the lock and check privilege, line features and call state. They then change
 * calls through setState(), end() and drop(), which queue events only for lines that an
 * application has registered on. A thread started by start() runs due timers, which play ringing,
 * answering and timeouts, and hands queued events to the callback with the lock released.
 * handleRequest() lets the control socket play the world outside the switch under the same lock.
 * The core must be built with create(), and events go out only between start() and stop().
 */
#include "SwitchCore.h"

#include "SimAddress.h"
#include "SimCall.h"
#include "SimCallHub.h"
#include "SwitchEvents.h"
#include "TapiError.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The digits of a dial string: separators, pauses and dial modifiers are
// what a person types between digits, not part of the number.
QString dialDigits(const QString &text)
{
    // Keeps digits, '*', '#', '+' and A to D, with letters upper-cased, e.g. "9,555-0123a" gives
    // "95550123A". Every routing, orbit and busy-number comparison works on this form.
    QString digits;
    for (const QChar c : text) {
        if (c.isDigit() || c == QLatin1Char('*') || c == QLatin1Char('#') || c == QLatin1Char('+')
            || QStringLiteral("ABCDabcd").contains(c))
            digits += c.toUpper();
    }
    return digits;
}

// describe() indexes this array by the numeric call state, so its order must follow the CALL_STATE
// values.
const char *const StateTexts[] = {"Idle", "In Progress", "Connected", "Disconnected", "Offering", "On Hold", "Queued"};

// Pairs a call-info item with the JSON key that the control socket uses for it.
struct ItemName
{
    qint32 item;
    const char *name;
};

// The names the control socket uses for call-info strings and buffers.
constexpr ItemName StringNames[] = {
    {CIS_CALLERIDNAME, "callerIdName"},
    {CIS_CALLERIDNUMBER, "callerIdNumber"},
    {CIS_CALLEDIDNAME, "calledIdName"},
    {CIS_CALLEDIDNUMBER, "calledIdNumber"},
    {CIS_CONNECTEDIDNAME, "connectedIdName"},
    {CIS_CONNECTEDIDNUMBER, "connectedIdNumber"},
    {CIS_REDIRECTIONIDNAME, "redirectionIdName"},
    {CIS_REDIRECTIONIDNUMBER, "redirectionIdNumber"},
    {CIS_REDIRECTINGIDNAME, "redirectingIdName"},
    {CIS_REDIRECTINGIDNUMBER, "redirectingIdNumber"},
    {CIS_CALLEDPARTYFRIENDLYNAME, "calledPartyFriendlyName"},
    {CIS_COMMENT, "comment"},
    {CIS_DISPLAYABLEADDRESS, "displayableAddress"},
    {CIS_CALLINGPARTYID, "callingPartyId"},
};

// Buffers travel over the control socket as strings: applyInfo() stores their UTF-8 bytes, and
// describe() decodes those bytes back.
constexpr ItemName BufferNames[] = {
    {CIB_USERUSERINFO, "userUserInfo"},
    {CIB_DEVSPECIFICBUFFER, "devSpecific"},
    {CIB_CALLDATABUFFER, "callData"},
    {CIB_CHARGINGINFOBUFFER, "chargingInfo"},
    {CIB_HIGHLEVELCOMPATIBILITYBUFFER, "highLevelCompatibility"},
    {CIB_LOWLEVELCOMPATIBILITYBUFFER, "lowLevelCompatibility"},
};

// Matches names case-insensitively. An unknown name throws E_INVALIDARG, which handleRequest()
// turns into an error reply.
template<std::size_t N>
qint32 itemByName(const ItemName (&names)[N], const QString &name)
{
    for (const ItemName &n : names) {
        if (name.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return n.item;
    }
    throw TapiError(E_INVALIDARG, QStringLiteral("Unknown call-info item \"%1\".").arg(name));
}

// The name and number of one party share a change cause; the remaining strings report CIC_OTHER.
CALLINFOCHANGE_CAUSE changeCauseOf(CALLINFO_STRING item)
{
    switch (item) {
    case CIS_CALLERIDNAME:
    case CIS_CALLERIDNUMBER:
        return CIC_CALLERID;
    case CIS_CALLEDIDNAME:
    case CIS_CALLEDIDNUMBER:
        return CIC_CALLEDID;
    case CIS_CONNECTEDIDNAME:
    case CIS_CONNECTEDIDNUMBER:
        return CIC_CONNECTEDID;
    case CIS_REDIRECTIONIDNAME:
    case CIS_REDIRECTIONIDNUMBER:
        return CIC_REDIRECTIONID;
    case CIS_REDIRECTINGIDNAME:
    case CIS_REDIRECTINGIDNUMBER:
        return CIC_REDIRECTINGID;
    default:
        return CIC_OTHER;
    }
}

CALLINFOCHANGE_CAUSE changeCauseOf(CALLINFO_BUFFER item)
{
    // Each buffer item has its own cause; the return after the switch covers values outside the
    // enumeration.
    switch (item) {
    case CIB_USERUSERINFO:
        return CIC_USERUSERINFO;
    case CIB_DEVSPECIFICBUFFER:
        return CIC_DEVSPECIFIC;
    case CIB_CALLDATABUFFER:
        return CIC_CALLDATA;
    case CIB_CHARGINGINFOBUFFER:
        return CIC_CHARGINGINFO;
    case CIB_HIGHLEVELCOMPATIBILITYBUFFER:
        return CIC_HIGHLEVELCOMP;
    case CIB_LOWLEVELCOMPATIBILITYBUFFER:
        return CIC_LOWLEVELCOMP;
    }
    return CIC_OTHER;
}

// The call-info longs an application may change.
bool isSettable(CALLINFO_LONG item)
{
    // setInfoLong() checks that the item exists before calling this, so a known but protected
    // item, such as the call id, origin or trunk, gets TAPI_E_NOTSUPPORTED rather than
    // E_INVALIDARG.
    switch (item) {
    case CIL_APPSPECIFIC:
    case CIL_CALLPARAMSFLAGS:
    case CIL_CALLTREATMENT:
    case CIL_MINRATE:
    case CIL_MAXRATE:
    case CIL_COUNTRYCODE:
    case CIL_BEARERMODE:
    case CIL_GENERATEDIGITDURATION:
    case CIL_MONITORMEDIAMODES:
        return true;
    default:
        return false;
    }
}

// Stored by newCall() into every call's reason and bearer-mode longs.
constexpr qint32 LineCallReasonDirect = 0x1;
constexpr qint32 LineBearerModeVoice = 0x1;

} // namespace

// Two steps are needed because addLines() hands weak_from_this() to each address, and that pointer
// is empty until a shared_ptr owns the core.
std::shared_ptr<SwitchCore> SwitchCore::create(const SwitchConfig &config, const QString &providerName)
{
    std::shared_ptr<SwitchCore> core(new SwitchCore(config));
    core->addLines(providerName);
    return core;
}

SwitchCore::SwitchCore(const SwitchConfig &config)
    : m_config(config)
{
}

SwitchCore::~SwitchCore()
{
    // A hub and its calls hold each other; calls still under way when the
    // switch goes are let go here.
    for (const auto &[id, call] : m_calls) {
        if (call->m_hub)
            call->m_hub->m_calls.clear();
        call->m_hub.reset();
    }
}

void SwitchCore::addLines(const QString &providerName)
{
    qint32 lineId = 0;
    for (const SwitchDeviceConfig &device : m_config.devices) {
        qint32 position = 0;
        for (const SwitchLineConfig &line : device.lines) {
            const qint32 addressId = line.addressId >= 0 ? line.addressId : position;
            ++position;
            auto address = std::make_shared<SimAddress>(weak_from_this(), line, device.permanentId, lineId,
                                                        addressId, providerName);
            // The message-waiting lamp of each line starts as its configuration says.
            m_messageWaiting.insert(address.get(), line.messageWaiting);
            m_addresses.push_back(std::move(address));
        }
        ++lineId;
    }
}

// --- The event thread -------------------------------------------------------

void SwitchCore::start(TapiEventCallback raise)
{
    // A second start() without stop() throws E_UNEXPECTED.
    Lock lock(m_mutex);
    if (m_running)
        TapiError::raise(E_UNEXPECTED);
    m_raise = std::move(raise);
    m_running = true;
    m_stopping = false;
    // Each start gets a new generation. A thread left running by an earlier stop() sees the change
    // and returns without touching the new queue.
    const quint64 generation = ++m_generation;
    // The thread holds a shared_ptr to the core, so the core outlives the thread even after the
    // last outside owner lets go.
    m_thread = std::thread([self = shared_from_this(), generation] { self->run(generation); });
}

void SwitchCore::stop()
{
    Lock lock(m_mutex);
    if (!m_running)
        return;
    m_running = false;
    m_stopping = true;
    m_raise = nullptr;
    // Queued events, registrations and notified flags are dropped, so after the next start() a
    // registering application learns of the live calls again through setCallNotifications().
    m_queue.clear();
    m_registrations.clear();
    for (const auto &[id, call] : m_calls)
        call->m_notified = false;
    // An event being delivered may be waiting for the very thread that
    // stops the switch; that delivery finishes on its own and the thread
    // then ends, so it is let go rather than waited for.
    const bool inFlight = m_delivering || std::this_thread::get_id() == m_thread.get_id();
    lock.unlock();
    m_workChanged.notify_all();
    if (inFlight)
        m_thread.detach();
    else
        m_thread.join();
}

// The loop holds the mutex except while an event is handed over. Timers run before each event, so
// a due timeout is not held back by a long queue.
void SwitchCore::run(quint64 generation)
{
    Lock lock(m_mutex);
    for (;;) {
        if (m_generation != generation || m_stopping)
            return;
        runDueTimers();
        if (!m_queue.empty()) {
            PendingEvent event = std::move(m_queue.front());
            m_queue.pop_front();
            // A copy, because stop() may clear m_raise while this delivery is running without the
            // lock.
            const TapiEventCallback raise = m_raise;
            m_delivering = true;
            lock.unlock();
            raise(event.kind, event.object);
            // The event object is released before the mutex is taken again.
            event.object.reset();
            lock.lock();
            // After a stop() and start() during the delivery, the flag now belongs to the newer
            // generation and is left alone.
            if (m_generation == generation)
                m_delivering = false;
            continue;
        }
        waitForWork(lock, m_workChanged);
    }
}

// Waits until notified or until the earliest timer is due. Callers loop and check their own
// condition, so spurious or early wake-ups do no harm.
void SwitchCore::waitForWork(Lock &lock, std::condition_variable &condition)
{
    if (m_timers.empty()) {
        condition.wait(lock);
        return;
    }
    // A copy: the timer may be gone by the time the wait ends.
    const Clock::time_point due = m_timers.begin()->first.first;
    condition.wait_until(lock, due);
}

void SwitchCore::schedule(int delayMs, std::function<void()> action)
{
    // A negative delay runs at the next check. The sequence number keeps keys unique and runs
    // timers with equal due times in the order they were scheduled. Callers hold m_mutex.
    const auto due = Clock::now() + std::chrono::milliseconds(std::max(delayMs, 0));
    m_timers.emplace(std::make_pair(due, m_timerSequence++), std::move(action));
    // Both the event thread and any thread in waitWhileInProgress() may now have an earlier
    // deadline to wait for.
    m_workChanged.notify_all();
    m_stateChanged.notify_all();
}

bool SwitchCore::runDueTimers()
{
    bool ran = false;
    while (!m_timers.empty() && m_timers.begin()->first.first <= Clock::now()) {
        // The action is taken out and its entry erased before it runs, so it may schedule further
        // timers without breaking this loop. Actions run with the lock held.
        std::function<void()> action = std::move(m_timers.begin()->second);
        m_timers.erase(m_timers.begin());
        action();
        ran = true;
    }
    return ran;
}

// Used by the synchronous connect and consult. The condition wait releases the mutex, so other
// threads can act on the call meanwhile.
void SwitchCore::waitWhileInProgress(Lock &lock, SimCall &call)
{
    // The timers that decide the call may be due while the event thread is
    // busy delivering, so the waiting thread runs them itself.
    while (call.m_live && call.m_state == CS_INPROGRESS) {
        // A timer ran, so the state is checked again before waiting.
        if (runDueTimers())
            continue;
        waitForWork(lock, m_stateChanged);
    }
}

// Returns silently for a call that is still live. Otherwise its end cause picks the message
// thrown.
void SwitchCore::checkAnswered(const SimCall &call)
{
    if (call.m_live)
        return;
    switch (call.m_endCause) {
    case CEC_DISCONNECT_BUSY:
        throw TapiError(TAPI_E_OPERATIONFAILED, QStringLiteral("The called number is busy."));
    case CEC_DISCONNECT_NOANSWER:
        throw TapiError(TAPI_E_OPERATIONFAILED, QStringLiteral("The called number did not answer."));
    case CEC_DISCONNECT_REJECTED:
        throw TapiError(TAPI_E_OPERATIONFAILED, QStringLiteral("The called party refused the call."));
    case CEC_DISCONNECT_FAILED:
        throw TapiError(TAPI_E_OPERATIONFAILED, QStringLiteral("The call could not be put through."));
    default:
        throw TapiError(TAPI_E_OPERATIONFAILED, QStringLiteral("The call ended before it was answered."));
    }
}

// Events raised while the switch is stopped are discarded rather than kept for a later start().
// Callers hold the mutex.
void SwitchCore::raise(TAPI_EVENT kind, std::shared_ptr<IEventObject> event)
{
    if (!m_running)
        return;
    m_queue.push_back({kind, std::move(event)});
    m_workChanged.notify_all();
}

qint32 SwitchCore::tickCount() const
{
    // Milliseconds since m_startTime, narrowed to qint32; used as the tick count of digit events.
    return qint32(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_startTime).count());
}

// --- Registrations and call events ------------------------------------------

const SwitchCore::Registration *SwitchCore::registration(const SimAddress &address) const
{
    // Looked up by address pointer. A null result means no application listens on that line, and
    // its call events are then suppressed.
    const auto it = m_registrations.constFind(&address);
    return it == m_registrations.constEnd() ? nullptr : &it.value();
}

void SwitchCore::setCallNotifications(const SimAddress &address, bool monitor, bool owner, qint32 callbackInstance)
{
    Lock lock(m_mutex);
    // Turning both off forgets the line and clears the notified flags, so registering again later
    // announces its calls anew.
    if (!monitor && !owner) {
        m_registrations.remove(&address);
        for (const auto &[id, call] : m_calls) {
            if (call->m_address.get() == &address)
                call->m_notified = false;
        }
        return;
    }
    // insert() replaces an earlier registration for the same line, e.g. a monitor that becomes an
    // owner.
    m_registrations.insert(&address, {owner, callbackInstance});
    // The application learns of the calls already on the line.
    for (const auto &[id, call] : m_calls) {
        // Calls created by the application and calls already announced are skipped. The rest get a
        // notification followed by a state event with CEC_NONE.
        if (call->m_address.get() != &address || call->m_notified || call->m_createdByApp)
            continue;
        ensureNotified(*call);
        raise(TE_CALLSTATE, std::make_shared<SwitchCallStateEvent>(call, call->m_state, CEC_NONE, callbackInstance));
    }
}

// Expects a registration for the call's line, because reg is used without a null check. Both
// callers ensure one exists.
void SwitchCore::ensureNotified(SimCall &call)
{
    if (call.m_notified)
        return;
    call.m_notified = true;
    // An application-created call is marked notified but raises no notification and keeps its own
    // privilege.
    if (call.m_createdByApp)
        return;
    const Registration *reg = registration(*call.m_address);
    call.m_privilege = reg->owner ? CP_OWNER : CP_MONITOR;
    raise(TE_CALLNOTIFICATION,
          std::make_shared<SwitchCallNotificationEvent>(call.shared_from_this(),
                                                        reg->owner ? CNE_OWNER : CNE_MONITOR,
                                                        reg->callbackInstance));
}

// Every per-call event passes through here, so an application always gets the call notification
// before any other event of that call.
void SwitchCore::raiseCallEvent(SimCall &call, TAPI_EVENT kind, std::shared_ptr<IEventObject> event)
{
    if (!registration(*call.m_address))
        return;
    ensureNotified(call);
    raise(kind, std::move(event));
}

void SwitchCore::raiseInfoChange(SimCall &call, CALLINFOCHANGE_CAUSE cause)
{
    const Registration *reg = registration(*call.m_address);
    if (!reg)
        return;
    raiseCallEvent(call, TE_CALLINFOCHANGE,
                   std::make_shared<SwitchCallInfoChangeEvent>(call.shared_from_this(), cause, reg->callbackInstance));
}

void SwitchCore::setState(SimCall &call, CALL_STATE state, CALL_STATE_EVENT_CAUSE cause)
{
    const CALL_STATE previous = call.m_state;
    // An unchanged state raises nothing, so repeated calls give no duplicate events.
    if (previous == state)
        return;
    call.m_state = state;
    // Waiters are woken even when no application is registered, since waitWhileInProgress()
    // depends only on the state.
    m_stateChanged.notify_all();
    const Registration *reg = registration(*call.m_address);
    if (!reg)
        return;
    const std::shared_ptr<SimCall> self = call.shared_from_this();
    raiseCallEvent(call, TE_CALLSTATE, std::make_shared<SwitchCallStateEvent>(self, state, cause, reg->callbackInstance));
    // Entering CS_CONNECTED turns the media stream on, and leaving it turns it off. Connected to
    // hold gives a state event followed by an inactive media event.
    if (state == CS_CONNECTED)
        raiseCallEvent(call, TE_CALLMEDIA, std::make_shared<SwitchCallMediaEvent>(self, CME_STREAM_ACTIVE));
    else if (previous == CS_CONNECTED)
        raiseCallEvent(call, TE_CALLMEDIA, std::make_shared<SwitchCallMediaEvent>(self, CME_STREAM_INACTIVE));
}

// --- Hubs -------------------------------------------------------------------

std::shared_ptr<SimCallHub> SwitchCore::newHub()
{
    // Hub ids rise from m_nextHubId and are never reused.
    return std::make_shared<SimCallHub>(weak_from_this(), m_nextHubId++);
}

void SwitchCore::joinHub(SimCall &call, const std::shared_ptr<SimCallHub> &hub)
{
    call.m_hub = hub;
    const std::shared_ptr<SimCall> self = call.shared_from_this();
    // The first call into an empty hub announces the hub before its join event.
    if (hub->m_calls.empty())
        raiseCallEvent(call, TE_CALLHUB, std::make_shared<SwitchCallHubEvent>(CHE_CALLHUBNEW, hub, nullptr));
    hub->m_calls.push_back(self);
    raiseCallEvent(call, TE_CALLHUB, std::make_shared<SwitchCallHubEvent>(CHE_CALLJOIN, hub, self));
}

void SwitchCore::leaveHub(SimCall &call)
{
    // Moved out, so the call no longer refers to the hub even when events are suppressed.
    const std::shared_ptr<SimCallHub> hub = std::move(call.m_hub);
    if (!hub)
        return;
    const std::shared_ptr<SimCall> self = call.shared_from_this();
    std::erase(hub->m_calls, self);
    raiseCallEvent(call, TE_CALLHUB, std::make_shared<SwitchCallHubEvent>(CHE_CALLLEAVE, hub, self));
    // The last call to leave reports the hub as idle.
    if (hub->m_calls.empty())
        raiseCallEvent(call, TE_CALLHUB, std::make_shared<SwitchCallHubEvent>(CHE_CALLHUBIDLE, hub, nullptr));
}

std::vector<std::shared_ptr<SimCall>> SwitchCore::hubCalls(const SimCallHub &hub) const
{
    Lock lock(m_mutex);
    // A copy taken under the lock, because end() changes the list.
    return hub.m_calls;
}

void SwitchCore::clearHub(SimCallHub &hub)
{
    Lock lock(m_mutex);
    // Iterates over a copy because drop() reaches leaveHub(), which erases from hub.m_calls. Calls
    // already ended are skipped.
    const std::vector<std::shared_ptr<SimCall>> calls = hub.m_calls;
    for (const auto &call : calls) {
        if (call->m_live)
            drop(*call, CEC_DISCONNECT_NORMAL, CEC_DISCONNECT_NORMAL);
    }
}

// --- Calls ------------------------------------------------------------------

std::shared_ptr<SimCall> SwitchCore::newCall(const std::shared_ptr<SimAddress> &address)
{
    auto call = std::make_shared<SimCall>(weak_from_this(), address, m_nextCallId++);
    // Every long from CIL_MEDIATYPESAVAILABLE to CIL_MONITORMEDIAMODES is seeded with 0.
    // infoLong() and setInfoLong() treat exactly the seeded items as known.
    for (qint32 item = CIL_MEDIATYPESAVAILABLE; item <= CIL_MONITORMEDIAMODES; ++item)
        call->m_longs.insert(item, 0);
    call->m_longs[CIL_CALLID] = call->m_id;
    call->m_longs[CIL_MEDIATYPESAVAILABLE] = TAPIMEDIATYPE_AUDIO;
    call->m_longs[CIL_BEARERMODE] = LineBearerModeVoice;
    call->m_longs[CIL_REASON] = LineCallReasonDirect;
    call->m_longs[CIL_NUMBEROFOWNERS] = 1;
    call->m_longs[CIL_GENERATEDIGITDURATION] = m_config.digitDurationMs;
    for (CALLINFO_LONG item : {CIL_CALLERIDADDRESSTYPE, CIL_CALLEDIDADDRESSTYPE, CIL_CONNECTEDIDADDRESSTYPE,
                               CIL_REDIRECTIONIDADDRESSTYPE, CIL_REDIRECTINGIDADDRESSTYPE})
        call->m_longs[item] = LINEADDRESSTYPE_PHONENUMBER;
    // New calls are live and listed in m_calls, so the control socket can find them by id.
    call->m_live = true;
    m_calls.emplace(call->m_id, call);
    return call;
}

void SwitchCore::list(SimCall &call)
{
    // emplace() leaves an existing entry alone, so listing a call twice is harmless.
    m_calls.emplace(call.m_id, call.shared_from_this());
}

std::shared_ptr<SimCall> SwitchCore::createCall(const std::shared_ptr<SimAddress> &address, const QString &destination,
                                                qint32 addressType, qint32 mediaTypes)
{
    Lock lock(m_mutex);
    // The checks run in this order before anything is created, so a refused request leaves no call
    // behind.
    if (!address->hasAddressFeature(LINEADDRFEATURE_MAKECALL))
        TapiError::raise(TAPI_E_NOTSUPPORTED);
    if (addressType != LINEADDRESSTYPE_PHONENUMBER)
        throw TapiError(E_INVALIDARG, QStringLiteral("This address can only dial telephone numbers."));
    if ((mediaTypes & TAPIMEDIATYPE_AUDIO) == 0)
        TapiError::raise(TAPI_E_INVALIDMEDIATYPE);
    if (dialDigits(destination).isEmpty())
        TapiError::raise(TAPI_E_INVALADDRESS);
    std::shared_ptr<SimCall> call = newCall(address);
    // An idle call is the application's alone until it is dialed or unparks.
    m_calls.erase(call->m_id);
    // Marked so that a registered application gets no separate notification for a call object it
    // already holds.
    call->m_createdByApp = true;
    call->m_destination = destination.trimmed();
    call->m_longs[CIL_ORIGIN] = LINECALLORIGIN_OUTBOUND;
    // Identities are set now so the application can read them before dialing; setRemoteIdentity()
    // fills them in again once the far end is known.
    call->m_strings[CIS_CALLERIDNUMBER] = address->line().dialableAddress;
    call->m_strings[CIS_CALLERIDNAME] = address->line().name;
    call->m_strings[CIS_CALLEDIDNUMBER] = call->m_destination;
    return call;
}

std::vector<std::shared_ptr<SimCall>> SwitchCore::callsOn(const SimAddress &address) const
{
    // Only listed calls count; an idle call that has not been dialed yet is not among them.
    Lock lock(m_mutex);
    std::vector<std::shared_ptr<SimCall>> calls;
    for (const auto &[id, call] : m_calls) {
        if (call->m_address.get() == &address)
            calls.push_back(call);
    }
    return calls;
}

// The far party is the peer's line for an internal call, else the outside party. An outbound call
// has its own line as caller; any other call has it as called. When 201 dials 202, both calls show
// 201 as caller and 202 as called.
void SwitchCore::setRemoteIdentity(SimCall &call, bool connected)
{
    QString number;
    QString name;
    if (const auto peer = call.m_peer.lock()) {
        number = peer->m_address->line().dialableAddress;
        name = peer->m_address->line().name;
    } else if (call.m_outside) {
        number = call.m_outside->number;
        name = call.m_outside->name;
    }
    const bool outbound = (call.m_longs.value(CIL_ORIGIN) & LINECALLORIGIN_OUTBOUND) != 0;
    const SwitchLineConfig &own = call.m_address->line();
    if (outbound) {
        call.m_strings[CIS_CALLERIDNUMBER] = own.dialableAddress;
        call.m_strings[CIS_CALLERIDNAME] = own.name;
        call.m_strings[CIS_CALLEDIDNUMBER] = number;
        call.m_strings[CIS_CALLEDIDNAME] = name;
    } else {
        call.m_strings[CIS_CALLERIDNUMBER] = number;
        call.m_strings[CIS_CALLERIDNAME] = name;
        call.m_strings[CIS_CALLEDIDNUMBER] = own.dialableAddress;
        call.m_strings[CIS_CALLEDIDNAME] = own.name;
    }
    // Connected identity is filled only once a call connects, so a ringing call shows none.
    if (connected) {
        call.m_strings[CIS_CONNECTEDIDNUMBER] = number;
        call.m_strings[CIS_CONNECTEDIDNAME] = name;
    }
}

qint32 SwitchCore::takeTrunk()
{
    // Takes the lowest free trunk in 1 to trunks; insert() reports true only for a trunk not yet
    // in use. Returns 0 when every trunk is busy or the switch has none.
    for (qint32 trunk = 1; trunk <= m_config.trunks; ++trunk) {
        if (m_trunksInUse.insert(trunk).second)
            return trunk;
    }
    return 0;
}

void SwitchCore::releaseTrunk(SimCall &call)
{
    // A call without an outside party holds no trunk, so only its link to an outside party is
    // cleared.
    if (call.m_outside)
        m_trunksInUse.erase(call.m_outside->trunk);
    call.m_outside.reset();
}

std::shared_ptr<SimAddress> SwitchCore::lineByNumber(const QString &digits) const
{
    for (const auto &address : m_addresses) {
        // Compares the digit form of each configured address, so the first line whose digits match
        // wins. A null result routes the number outside.
        if (dialDigits(address->line().dialableAddress) == digits)
            return address;
    }
    return {};
}

std::optional<int> SwitchCore::orbitOf(const QString &digits) const
{
    bool ok = false;
    // The whole string must parse as a number within the configured orbits: with orbits 700 to
    // 719, "705" gives 705, while "7050" or "" give none.
    const int orbit = digits.toInt(&ok);
    if (!ok || orbit < m_config.parkOrbitFirst || orbit > m_config.parkOrbitLast)
        return std::nullopt;
    return orbit;
}

void SwitchCore::dial(SimCall &call, const std::shared_ptr<SimCallHub> &hub)
{
    const QString digits = dialDigits(call.m_destination);
    // The call is listed and joins a hub before routing, so even a call that fails for want of a
    // trunk reports its hub and leaves it again in end().
    list(call);
    joinHub(call, hub ? hub : newHub());

    // To a line of this switch: the caller goes in progress, a new call rings the called line, and
    // the two are linked as peers through weak pointers.
    if (const std::shared_ptr<SimAddress> line = lineByNumber(digits)) {
        setState(call, CS_INPROGRESS);
        const std::shared_ptr<SimCall> called = newCall(line);
        called->m_longs[CIL_ORIGIN] = LINECALLORIGIN_INTERNAL;
        called->m_peer = call.shared_from_this();
        call.m_peer = called;
        setRemoteIdentity(call, false);
        setRemoteIdentity(*called, false);
        joinHub(*called, call.m_hub);
        offer(*called);
        return;
    }

    const qint32 trunk = takeTrunk();
    setState(call, CS_INPROGRESS);
    // With every trunk busy the call goes in progress and at once ends as failed.
    if (trunk == 0) {
        end(call, CEC_DISCONNECT_FAILED);
        return;
    }
    call.m_outside = OutsideParty{digits, QString(), trunk};
    call.m_longs[CIL_TRUNK] = trunk;
    setRemoteIdentity(call, false);

    // Each timer checks that the call still rings an unanswered outside number, since it may
    // meanwhile have been answered, rejected, hung up or handed over. A weak pointer keeps the
    // timers from holding the call alive.
    const std::weak_ptr<SimCall> weak = call.shared_from_this();
    const auto ringingOutside = [weak] {
        const auto c = weak.lock();
        return c && c->m_live && c->m_state == CS_INPROGRESS && c->m_outside && !c->m_farEndAnswered ? c : nullptr;
    };
    // Matched against the dialed digits. A busy number ends the call on a timer due at once rather
    // than in this call, so the in-progress state is reported first.
    if (m_config.busyNumbers.contains(digits)) {
        schedule(0, [this, ringingOutside] {
            if (const auto c = ringingOutside())
                end(*c, CEC_DISCONNECT_BUSY);
        });
        return;
    }
    // A negative delay schedules no answer, so only a control-socket answer or the no-answer
    // timeout decides. With the defaults the far end answers after 3000 ms, and the 60000 ms
    // timeout then finds the call connected and does nothing.
    if (m_config.answerDelayMs >= 0) {
        schedule(m_config.answerDelayMs, [this, ringingOutside] {
            if (const auto c = ringingOutside())
                farEndAnswers(*c);
        });
    }
    schedule(m_config.noAnswerTimeoutMs, [this, ringingOutside] {
        if (const auto c = ringingOutside())
            end(*c, CEC_DISCONNECT_NOANSWER);
    });
}

void SwitchCore::offer(SimCall &call)
{
    setState(call, CS_OFFERING);
    const std::weak_ptr<SimCall> weak = call.shared_from_this();
    // A ringing line that nobody answers in time drops both ends with CEC_DISCONNECT_NOANSWER, so
    // the caller learns it too.
    schedule(m_config.noAnswerTimeoutMs, [this, weak] {
        const auto c = weak.lock();
        if (c && c->m_live && c->m_state == CS_OFFERING)
            drop(*c, CEC_DISCONNECT_NOANSWER, CEC_DISCONNECT_NOANSWER);
    });
}

void SwitchCore::farEndAnswers(SimCall &call)
{
    // Set before the state change so that the pending timers' checks fail from now on.
    call.m_farEndAnswered = true;
    setRemoteIdentity(call, true);
    setState(call, CS_CONNECTED);
}

void SwitchCore::answerLocally(SimCall &call)
{
    setRemoteIdentity(call, true);
    setState(call, CS_CONNECTED);
    const auto peer = call.m_peer.lock();
    if (!peer)
        return;
    setRemoteIdentity(*peer, true);
    // A waiting caller connects. A peer that is already connected was handed over by a transfer
    // and learns of the new far end through an info change instead.
    if (peer->m_state == CS_INPROGRESS)
        setState(*peer, CS_CONNECTED);
    else
        raiseInfoChange(*peer, CIC_CONNECTEDID);   // a transferred party reaches its new line
}

void SwitchCore::end(SimCall &call, CALL_STATE_EVENT_CAUSE cause)
{
    // Ending twice does nothing, which lets drop(), timers and transfers all call this without
    // checking first.
    if (!call.m_live)
        return;
    // Holds the call, since erasing it from m_calls may drop the last owner while it is still
    // being used.
    const std::shared_ptr<SimCall> keep = call.shared_from_this();
    // Frees the call's trunk; callers that pass the outside party on clear m_outside first so that
    // the trunk stays in use.
    releaseTrunk(call);
    call.m_peer.reset();
    call.m_consultFor.reset();
    call.m_conferenceMember = false;
    for (const auto &[id, other] : m_calls) {
        if (other->m_consultFor.lock() == keep)
            other->m_consultFor.reset();
    }
    // A parked party that hangs up leaves its orbit free.
    std::erase_if(m_parked, [&keep](const auto &entry) { return entry.second.peer.lock() == keep; });
    leaveHub(call);
    // The call is marked dead and unlisted before the state event, so waiters woken by setState()
    // see it as ended.
    call.m_live = false;
    call.m_endCause = cause;
    m_calls.erase(call.m_id);
    setState(call, CS_DISCONNECTED, cause);
}

void SwitchCore::drop(SimCall &call, CALL_STATE_EVENT_CAUSE ownCause, CALL_STATE_EVENT_CAUSE farCause)
{
    // Conference members whose primary is this call are dropped first, each with its own far end.
    const std::shared_ptr<SimCall> keep = call.shared_from_this();
    // A conference ends with the call that set it up.
    std::vector<std::shared_ptr<SimCall>> members;
    for (const auto &[id, other] : m_calls) {
        if (other->m_conferenceMember && other->m_consultFor.lock() == keep)
            members.push_back(other);
    }
    for (const auto &member : members)
        drop(*member, CEC_DISCONNECT_NORMAL, CEC_DISCONNECT_NORMAL);

    // The far end of an internal call ends with farCause and this call with ownCause:
    // disconnect(DC_REJECTED) gives CEC_DISCONNECT_NORMAL here and CEC_DISCONNECT_REJECTED on the
    // peer.
    if (const auto peer = call.m_peer.lock()) {
        peer->m_peer.reset();
        end(*peer, farCause);
    }
    end(call, ownCause);
}

CALL_STATE_EVENT_CAUSE SwitchCore::causeOf(DISCONNECT_CODE code)
{
    // Any code other than rejected or no answer maps to a normal disconnect.
    switch (code) {
    case DC_REJECTED:
        return CEC_DISCONNECT_REJECTED;
    case DC_NOANSWER:
        return CEC_DISCONNECT_NOANSWER;
    case DC_NORMAL:
        break;
    }
    return CEC_DISCONNECT_NORMAL;
}

// --- Checks -----------------------------------------------------------------

void SwitchCore::checkOwner(const SimCall &call) const
{
    if (call.m_privilege != CP_OWNER)
        TapiError::raise(TAPI_E_INVALCALLPRIVILEGE);
}

void SwitchCore::checkFeature(const SimCall &call, quint32 features) const
{
    // Passes when the line has any of the given bits, so answer() accepts a line with either
    // ANSWER or ACCEPT.
    if ((call.m_address->line().callFeatures & features) == 0)
        TapiError::raise(TAPI_E_NOTSUPPORTED);
}

void SwitchCore::checkState(const SimCall &call, std::initializer_list<CALL_STATE> states) const
{
    if (std::find(states.begin(), states.end(), call.m_state) == states.end())
        TapiError::raise(TAPI_E_INVALCALLSTATE);
}

void SwitchCore::checkFarEnd(const SimCall &call) const
{
    // Park and transfer need someone at the far end. A call that is the primary of a conference is
    // refused.
    if (!call.m_peer.lock() && !call.m_outside)
        TapiError::raise(TAPI_E_INVALCALLSTATE);
    for (const auto &[id, other] : m_calls) {
        if (other->m_conferenceMember && other->m_consultFor.lock().get() == &call)
            throw TapiError(TAPI_E_NOTSUPPORTED, QStringLiteral("A conference cannot be parked or transferred."));
    }
}

std::shared_ptr<SimCall> SwitchCore::sameSwitchCall(ITBasicCallControl *control) const
{
    // Rejects a null control, an object that is not a SimCall, and a call belonging to another
    // switch core.
    auto *call = dynamic_cast<SimCall *>(control);
    if (!call || call->m_core.lock().get() != this)
        TapiError::raise(TAPI_E_TARGETNOTFOUND);
    return call->shared_from_this();
}

// --- Call information ---------------------------------------------------------

CALL_STATE SwitchCore::state(const SimCall &call) const
{
    Lock lock(m_mutex);
    return call.m_state;
}

CALL_PRIVILEGE SwitchCore::privilege(const SimCall &call) const
{
    Lock lock(m_mutex);
    return call.m_privilege;
}

std::shared_ptr<SimCallHub> SwitchCore::hub(const SimCall &call) const
{
    Lock lock(m_mutex);
    return call.m_hub;
}

qint32 SwitchCore::infoLong(const SimCall &call, CALLINFO_LONG item) const
{
    Lock lock(m_mutex);
    // Only items seeded by newCall() exist; any other item is E_INVALIDARG.
    const auto it = call.m_longs.constFind(item);
    if (it == call.m_longs.constEnd())
        TapiError::raise(E_INVALIDARG);
    return it.value();
}

void SwitchCore::setInfoLong(SimCall &call, CALLINFO_LONG item, qint32 value)
{
    Lock lock(m_mutex);
    if (!call.m_longs.contains(item))
        TapiError::raise(E_INVALIDARG);
    if (!isSettable(item))
        throw TapiError(TAPI_E_NOTSUPPORTED, QStringLiteral("This call-info item cannot be changed."));
    call.m_longs[item] = value;
    // Only the application-specific long has its own cause; the other settable longs report
    // CIC_OTHER.
    raiseInfoChange(call, item == CIL_APPSPECIFIC ? CIC_APPSPECIFIC : CIC_OTHER);
}

QString SwitchCore::infoString(const SimCall &call, CALLINFO_STRING item) const
{
    Lock lock(m_mutex);
    // The index is bounded by the enumeration's count, since m_strings is indexed directly by the
    // item.
    if (item < 0 || item >= CallInfoStringCount)
        TapiError::raise(E_INVALIDARG);
    return call.m_strings[item];
}

void SwitchCore::setInfoString(SimCall &call, CALLINFO_STRING item, const QString &value)
{
    Lock lock(m_mutex);
    if (item < 0 || item >= CallInfoStringCount)
        TapiError::raise(E_INVALIDARG);
    call.m_strings[item] = value;
    raiseInfoChange(call, changeCauseOf(item));
}

QByteArray SwitchCore::infoBuffer(const SimCall &call, CALLINFO_BUFFER item) const
{
    Lock lock(m_mutex);
    if (item < 0 || item >= CallInfoBufferCount)
        TapiError::raise(E_INVALIDARG);
    return call.m_buffers[item];
}

void SwitchCore::setInfoBuffer(SimCall &call, CALLINFO_BUFFER item, const QByteArray &value)
{
    Lock lock(m_mutex);
    if (item < 0 || item >= CallInfoBufferCount)
        TapiError::raise(E_INVALIDARG);
    // Charging information can be read but never set through this path.
    if (item == CIB_CHARGINGINFOBUFFER)
        throw TapiError(TAPI_E_NOTSUPPORTED, QStringLiteral("Charging information is set by the switch."));
    call.m_buffers[item] = value;
    raiseInfoChange(call, changeCauseOf(item));
}

// --- Call control -------------------------------------------------------------

void SwitchCore::connect(SimCall &call, bool sync)
{
    Lock lock(m_mutex);
    checkOwner(call);
    checkState(call, {CS_IDLE});
    // Dialing a number inside the park orbits unparks at once and returns without waiting, even
    // when sync is set.
    if (const auto orbit = orbitOf(dialDigits(call.m_destination))) {
        // Dialing a park orbit takes the call parked there.
        if (!call.m_address->hasAddressFeature(LINEADDRFEATURE_UNPARK))
            TapiError::raise(TAPI_E_NOTSUPPORTED);
        takeParked(call, *orbit);
        return;
    }
    dial(call, nullptr);
    // A synchronous connect returns once the call leaves in-progress. Dialing a busy number, for
    // example, goes in progress, the timer due at once ends it as busy, and checkAnswered() throws
    // "The called number is busy."
    if (sync) {
        waitWhileInProgress(lock, call);
        checkAnswered(call);
    }
}

void SwitchCore::answer(SimCall &call)
{
    Lock lock(m_mutex);
    checkOwner(call);
    checkFeature(call, LINECALLFEATURE_ANSWER | LINECALLFEATURE_ACCEPT);
    checkState(call, {CS_OFFERING});
    answerLocally(call);
}

void SwitchCore::disconnect(SimCall &call, DISCONNECT_CODE code)
{
    Lock lock(m_mutex);
    checkOwner(call);
    // A call already disconnected, or ended by the switch, cannot be dropped again.
    if (call.m_state == CS_DISCONNECTED || !call.m_live)
        TapiError::raise(TAPI_E_INVALCALLSTATE);
    // An idle call that was never dialed can be dropped without the DROP feature.
    if (call.m_state != CS_IDLE)
        checkFeature(call, LINECALLFEATURE_DROP);
    drop(call, CEC_DISCONNECT_NORMAL, causeOf(code));
}

void SwitchCore::hold(SimCall &call, bool onHold)
{
    Lock lock(m_mutex);
    checkOwner(call);
    checkFeature(call, onHold ? LINECALLFEATURE_HOLD : LINECALLFEATURE_UNHOLD);
    // Holding needs a connected call and unholding a held one; the feature bit checked depends on
    // the direction.
    checkState(call, {onHold ? CS_CONNECTED : CS_HOLD});
    setState(call, onHold ? CS_HOLD : CS_CONNECTED);
}

void SwitchCore::swapHold(SimCall &call, ITBasicCallControl *heldCall)
{
    Lock lock(m_mutex);
    const std::shared_ptr<SimCall> held = sameSwitchCall(heldCall);
    // A call cannot be swapped with itself; this is checked before privilege or state.
    if (held.get() == &call)
        TapiError::raise(TAPI_E_TARGETSELF);
    checkOwner(call);
    checkOwner(*held);
    checkFeature(call, LINECALLFEATURE_SWAPHOLD);
    checkState(call, {CS_CONNECTED});
    checkState(*held, {CS_HOLD});
    setState(call, CS_HOLD);
    setState(*held, CS_CONNECTED);
}

QString SwitchCore::park(SimCall &call, const std::optional<QString> &orbitNumber)
{
    Lock lock(m_mutex);
    checkOwner(call);
    checkFeature(call, LINECALLFEATURE_PARK);
    checkState(call, {CS_CONNECTED});
    checkFarEnd(call);

    int orbit = -1;
    if (orbitNumber) {
        // An explicit orbit goes through its digits and must be in range and free. Without one the
        // lowest free orbit is taken: with 700 and 701 in use, 702.
        const auto wanted = orbitOf(dialDigits(*orbitNumber));
        if (!wanted)
            TapiError::raise(TAPI_E_INVALPARKID);
        if (m_parked.count(*wanted))
            throw TapiError(TAPI_E_INUSE, QStringLiteral("A call is already parked at %1.").arg(*wanted));
        orbit = *wanted;
    } else {
        for (int candidate = m_config.parkOrbitFirst; candidate <= m_config.parkOrbitLast; ++candidate) {
            if (!m_parked.count(candidate)) {
                orbit = candidate;
                break;
            }
        }
        if (orbit < 0)
            throw TapiError(TAPI_E_CALLUNAVAIL, QStringLiteral("Every park orbit is in use."));
    }

    ParkedParty parked;
    parked.peer = call.m_peer;
    parked.outside = call.m_outside;
    // For an internal far end, the peer's link to this line is cut; its own call stays live and
    // connected while parked. Otherwise checkFarEnd() guarantees an outside party.
    if (const auto peer = call.m_peer.lock()) {
        parked.number = peer->m_address->line().dialableAddress;
        parked.name = peer->m_address->line().name;
        peer->m_peer.reset();
    } else {
        parked.number = call.m_outside->number;
        parked.name = call.m_outside->name;
    }
    m_parked.emplace(orbit, parked);
    // The parked party keeps its trunk; the parking line lets go of it.
    call.m_peer.reset();
    call.m_outside.reset();
    end(call, CEC_DISCONNECT_NORMAL);
    // The orbit is returned as a decimal string, the form that dialing it later expects.
    return QString::number(orbit);
}

void SwitchCore::unpark(SimCall &call)
{
    Lock lock(m_mutex);
    checkOwner(call);
    if (!call.m_address->hasAddressFeature(LINEADDRFEATURE_UNPARK))
        TapiError::raise(TAPI_E_NOTSUPPORTED);
    checkState(call, {CS_IDLE});
    // The call's destination names the orbit, as it does for connect().
    const auto orbit = orbitOf(dialDigits(call.m_destination));
    if (!orbit)
        TapiError::raise(TAPI_E_INVALPARKID);
    takeParked(call, *orbit);
}

void SwitchCore::takeParked(SimCall &call, int orbit)
{
    // An empty orbit is TAPI_E_INVALPARKID; a found entry is removed before the call is set up.
    const auto it = m_parked.find(orbit);
    if (it == m_parked.end())
        TapiError::raise(TAPI_E_INVALPARKID);
    const ParkedParty parked = it->second;
    m_parked.erase(it);
    list(call);

    joinHub(call, newHub());
    const std::shared_ptr<SimCall> peer = parked.peer.lock();
    // A parked line of this switch is relinked both ways and learns its new connected party. A
    // parked outside party moves its trunk to this call.
    if (peer) {
        call.m_peer = peer;
        peer->m_peer = call.shared_from_this();
        call.m_longs[CIL_ORIGIN] = LINECALLORIGIN_INTERNAL;
        setRemoteIdentity(*peer, true);
        raiseInfoChange(*peer, CIC_CONNECTEDID);
    } else {
        call.m_outside = parked.outside;
        call.m_farEndAnswered = true;
        call.m_longs[CIL_ORIGIN] = LINECALLORIGIN_EXTERNAL;
        call.m_longs[CIL_TRUNK] = parked.outside ? parked.outside->trunk : 0;
    }
    setRemoteIdentity(call, true);
    setState(call, CS_CONNECTED);
}

void SwitchCore::blindTransfer(SimCall &call, const QString &destination)
{
    Lock lock(m_mutex);
    checkOwner(call);
    checkFeature(call, LINECALLFEATURE_BLINDTRANSFER);
    // Allowed while the call still rings, so an offered call can be sent on without being
    // answered.
    checkState(call, {CS_CONNECTED, CS_HOLD, CS_OFFERING});
    const QString digits = dialDigits(destination);
    if (digits.isEmpty())
        TapiError::raise(TAPI_E_INVALADDRESS);
    checkFarEnd(call);

    const std::shared_ptr<SimCall> peer = call.m_peer.lock();
    // To a line of this switch: a new call rings there, taking over either the internal peer or
    // the outside party together with its trunk. It carries redirecting identity naming the
    // transferring line.
    if (const std::shared_ptr<SimAddress> line = lineByNumber(digits)) {
        const std::shared_ptr<SimCall> redirected = newCall(line);
        redirected->m_longs[CIL_ORIGIN] = call.m_outside ? LINECALLORIGIN_EXTERNAL : LINECALLORIGIN_INTERNAL;
        if (peer) {
            redirected->m_peer = peer;
            peer->m_peer = redirected;
            peer->m_strings[CIS_REDIRECTIONIDNUMBER] = line->line().dialableAddress;
            peer->m_strings[CIS_REDIRECTIONIDNAME] = line->line().name;
            raiseInfoChange(*peer, CIC_REDIRECTIONID);
        } else {
            redirected->m_outside = call.m_outside;
            redirected->m_farEndAnswered = true;
            redirected->m_longs[CIL_TRUNK] = call.m_outside->trunk;
            call.m_outside.reset();   // the trunk goes with the party
        }
        setRemoteIdentity(*redirected, false);
        redirected->m_strings[CIS_REDIRECTINGIDNUMBER] = call.m_address->line().dialableAddress;
        redirected->m_strings[CIS_REDIRECTINGIDNAME] = call.m_address->line().name;
        // The redirected call joins the peer's hub when there is one, else a new hub.
        joinHub(*redirected, peer && peer->m_hub ? peer->m_hub : newHub());
        offer(*redirected);
    } else if (peer) {
        // A line of this switch sent on to an outside number.
        const qint32 trunk = takeTrunk();
        if (trunk == 0)
            throw TapiError(TAPI_E_CALLUNAVAIL, QStringLiteral("Every outside line is busy."));
        peer->m_peer.reset();
        peer->m_outside = OutsideParty{digits, QString(), trunk};
        // The new outside number counts as answered at once, so the peer stays connected and only
        // its connected identity changes.
        peer->m_farEndAnswered = true;
        peer->m_longs[CIL_TRUNK] = trunk;
        setRemoteIdentity(*peer, true);
        raiseInfoChange(*peer, CIC_CONNECTEDID);
    }
    // An outside party sent to another outside number leaves the switch;
    // end() frees its trunk.
    call.m_peer.reset();
    end(call, CEC_DISCONNECT_NORMAL);
}

void SwitchCore::consult(SimCall &primary, ITBasicCallControl *consultation, bool conference, bool sync)
{
    Lock lock(m_mutex);
    // Both calls must belong to this switch, be owned and be distinct. The consultation must still
    // be idle and may not dial a park orbit.
    const std::shared_ptr<SimCall> consult = sameSwitchCall(consultation);
    if (consult.get() == &primary)
        TapiError::raise(TAPI_E_TARGETSELF);
    checkOwner(primary);
    checkFeature(primary, conference ? LINECALLFEATURE_SETUPCONF : LINECALLFEATURE_SETUPTRANSFER);
    checkState(primary, {CS_CONNECTED, CS_HOLD});
    checkOwner(*consult);
    checkState(*consult, {CS_IDLE});
    if (orbitOf(dialDigits(consult->m_destination)))
        TapiError::raise(TAPI_E_INVALADDRESS);

    const bool wasConnected = primary.m_state == CS_CONNECTED;
    // The primary goes on hold before dialing. A conference consultation dials into the primary's
    // hub, while a transfer gets a hub of its own.
    setState(primary, CS_HOLD);
    consult->m_consultFor = primary.shared_from_this();
    consult->m_longs[CIL_RELATEDCALLID] = primary.m_id;
    dial(*consult, conference ? primary.m_hub : nullptr);
    if (!sync)
        return;
    waitWhileInProgress(lock, *consult);
    // A request that failed leaves the primary call as it found it.
    if (!consult->m_live && wasConnected && primary.m_live && primary.m_state == CS_HOLD)
        setState(primary, CS_CONNECTED);
    checkAnswered(*consult);
}

void SwitchCore::finish(SimCall &consultation, FINISH_MODE mode)
{
    Lock lock(m_mutex);
    checkOwner(consultation);
    const std::shared_ptr<SimCall> primary = consultation.m_consultFor.lock();
    // Only a live consultation that has not already joined a conference can be finished.
    if (!primary || !primary->m_live || consultation.m_conferenceMember)
        throw TapiError(TAPI_E_TARGETNOTFOUND, QStringLiteral("The call is not a consultation call."));
    checkState(*primary, {CS_CONNECTED, CS_HOLD});

    switch (mode) {
    case FM_ASTRANSFER:
        checkFeature(*primary, LINECALLFEATURE_SETUPTRANSFER);
        // A transfer may be completed while the consulted party still rings.
        checkState(consultation, {CS_CONNECTED, CS_INPROGRESS});
        checkFarEnd(*primary);
        checkFarEnd(consultation);
        // A still-ringing consultation hands the ringing over; a connected one puts the two far
        // ends through to each other. Both lines of this switch then end normally.
        if (consultation.m_state == CS_INPROGRESS)
            handOverRinging(*primary, consultation);
        else
            joinFarEnds(*primary, consultation);
        end(*primary, CEC_DISCONNECT_NORMAL);
        end(consultation, CEC_DISCONNECT_NORMAL);
        return;
    case FM_ASCONFERENCE:
        checkFeature(*primary, LINECALLFEATURE_SETUPCONF);
        checkState(consultation, {CS_CONNECTED});
        // Marks the consultation as a conference member, which drop() and checkFarEnd() look for.
        // It moves into the primary's hub if it is not there yet.
        consultation.m_conferenceMember = true;
        if (consultation.m_hub != primary->m_hub) {
            leaveHub(consultation);
            joinHub(consultation, primary->m_hub);
        }
        setState(*primary, CS_CONNECTED);
        return;
    }
    // Reached only for a mode outside the two handled above.
    TapiError::raise(E_INVALIDARG);
}

void SwitchCore::joinFarEnds(SimCall &first, SimCall &second)
{
    // Both calls' links are taken and cleared first, so the end() calls that follow do not free
    // trunks that now belong to the joined parties.
    const std::shared_ptr<SimCall> peer1 = first.m_peer.lock();
    const std::shared_ptr<SimCall> peer2 = second.m_peer.lock();
    const std::optional<OutsideParty> outside1 = first.m_outside;
    const std::optional<OutsideParty> outside2 = second.m_outside;
    first.m_peer.reset();
    second.m_peer.reset();
    first.m_outside.reset();
    second.m_outside.reset();

    // A line of this switch is given the other side: the other line as its peer, or else the
    // outside party and its trunk, which checkFarEnd() guaranteed.
    const auto connectTo = [this](SimCall &line, const std::shared_ptr<SimCall> &otherLine,
                                  const std::optional<OutsideParty> &outside) {
        if (otherLine) {
            line.m_peer = otherLine;
        } else {
            line.m_peer.reset();
            line.m_outside = outside;
            line.m_farEndAnswered = true;
            line.m_longs[CIL_TRUNK] = outside->trunk;
            raiseInfoChange(line, CIC_TRUNK);
        }
        setRemoteIdentity(line, true);
        raiseInfoChange(line, CIC_CONNECTEDID);
    };
    if (peer1)
        connectTo(*peer1, peer2, outside2);
    if (peer2)
        connectTo(*peer2, peer1, outside1);
    // Two outside parties put through to each other leave the switch, so both trunks are freed
    // here.
    if (!peer1 && !peer2) {
        // Two outside parties are put through to each other and leave the switch.
        m_trunksInUse.erase(outside1->trunk);
        m_trunksInUse.erase(outside2->trunk);
    }
}

void SwitchCore::handOverRinging(SimCall &primary, SimCall &consultation)
{
    // Links are snapshotted and cleared as in joinFarEnds(), so ending both calls afterwards
    // leaves the moved parties' trunks alone.
    const std::shared_ptr<SimCall> ringing = consultation.m_peer.lock();
    const std::shared_ptr<SimCall> farPeer = primary.m_peer.lock();
    const std::optional<OutsideParty> farOutside = primary.m_outside;
    const std::optional<OutsideParty> calledOutside = consultation.m_outside;
    primary.m_peer.reset();
    primary.m_outside.reset();
    consultation.m_peer.reset();
    consultation.m_outside.reset();

    // A ringing line of this switch now rings for the primary's far party, showing the primary's
    // line as redirecting. An outside far party moves its trunk onto the ringing call.
    if (ringing) {
        // The line being rung now rings for the party on the primary call.
        if (farPeer) {
            ringing->m_peer = farPeer;
            farPeer->m_peer = ringing;
            ringing->m_longs[CIL_ORIGIN] = LINECALLORIGIN_INTERNAL;
            farPeer->m_strings[CIS_REDIRECTIONIDNUMBER] = ringing->m_address->line().dialableAddress;
            farPeer->m_strings[CIS_REDIRECTIONIDNAME] = ringing->m_address->line().name;
            raiseInfoChange(*farPeer, CIC_REDIRECTIONID);
        } else {
            ringing->m_peer.reset();
            ringing->m_outside = farOutside;
            ringing->m_farEndAnswered = true;
            ringing->m_longs[CIL_ORIGIN] = LINECALLORIGIN_EXTERNAL;
            ringing->m_longs[CIL_TRUNK] = farOutside->trunk;
            raiseInfoChange(*ringing, CIC_TRUNK);
        }
        setRemoteIdentity(*ringing, false);
        ringing->m_strings[CIS_REDIRECTINGIDNUMBER] = primary.m_address->line().dialableAddress;
        ringing->m_strings[CIS_REDIRECTINGIDNAME] = primary.m_address->line().name;
        raiseInfoChange(*ringing, CIC_CALLERID);
        raiseInfoChange(*ringing, CIC_REDIRECTINGID);
        return;
    }
    // An outside number being rung is put through to the primary call's
    // party: to a line of this switch as if it had answered, while two
    // outside parties leave the switch together.
    if (farPeer) {
        farPeer->m_outside = calledOutside;
        farPeer->m_farEndAnswered = true;
        farPeer->m_longs[CIL_TRUNK] = calledOutside->trunk;
        setRemoteIdentity(*farPeer, true);
        raiseInfoChange(*farPeer, CIC_TRUNK);
        raiseInfoChange(*farPeer, CIC_CONNECTEDID);
    } else {
        m_trunksInUse.erase(farOutside->trunk);
        m_trunksInUse.erase(calledOutside->trunk);
    }
}

void SwitchCore::removeFromConference(SimCall &call)
{
    Lock lock(m_mutex);
    checkOwner(call);
    // Only a call that was made a conference member by finish() qualifies; dropping it also ends
    // its far end.
    if (!call.m_conferenceMember)
        TapiError::raise(TAPI_E_NOCONFERENCE);
    checkFeature(call, LINECALLFEATURE_REMOVEFROMCONF);
    drop(call, CEC_DISCONNECT_NORMAL, CEC_DISCONNECT_NORMAL);
}

void SwitchCore::generateDigits(SimCall &call, const QString &digits, qint32 mode)
{
    Lock lock(m_mutex);
    checkOwner(call);
    checkFeature(call, LINECALLFEATURE_GENERATEDIGITS);
    checkState(call, {CS_CONNECTED});
    // The mode must be exactly DTMF or pulse and supported by the line. DTMF allows 0 to 9, *, #
    // and A to D in either case, while pulse allows only 0 to 9.
    if ((mode != LINEDIGITMODE_DTMF && mode != LINEDIGITMODE_PULSE)
        || (call.m_address->line().generateDigitSupport & mode) == 0)
        TapiError::raise(TAPI_E_INVALMODE);
    const QString allowed = mode == LINEDIGITMODE_DTMF ? QStringLiteral("0123456789*#ABCD") : QStringLiteral("0123456789");
    if (digits.isEmpty() || std::any_of(digits.begin(), digits.end(), [&](QChar c) { return !allowed.contains(c.toUpper()); }))
        TapiError::raise(TAPI_E_INVALDIGITS);

    // Kept upper-cased and reported as "digitsSent" by describe().
    call.m_digitsSent += digits.toUpper();
    const std::weak_ptr<SimCall> weak = call.shared_from_this();
    // The peer is captured now, so the tones reach the party that was connected when they were
    // sent.
    const std::weak_ptr<SimCall> weakPeer = call.m_peer;
    // Generation takes digitDurationMs per digit: "123#" with the default 80 ms finishes after 320
    // ms.
    schedule(int(digits.size()) * m_config.digitDurationMs, [this, weak, weakPeer, digits] {
        const auto c = weak.lock();
        if (!c)
            return;
        if (const Registration *reg = registration(*c->m_address)) {
            // Generation counts as done only when the call is still connected when it finishes;
            // otherwise it is reported as cancelled.
            const qint32 termination = c->m_state == CS_CONNECTED ? LINEGENERATETERM_DONE : LINEGENERATETERM_CANCEL;
            raiseCallEvent(*c, TE_GENERATEEVENT,
                           std::make_shared<SwitchDigitGenerationEvent>(c, termination, tickCount(), reg->callbackInstance));
        }
        // A line of this switch at the far end hears the tones.
        if (const auto peer = weakPeer.lock(); peer && peer->m_live)
            detected(*peer, digits);
    });
}

void SwitchCore::detected(SimCall &call, const QString &digits)
{
    const Registration *reg = registration(*call.m_address);
    // Digits are reported only to a registered line whose detection includes DTMF or DTMF-end;
    // otherwise they are dropped. Each digit raises its own event as DTMF.
    if (!reg || (call.m_detectMode & (LINEDIGITMODE_DTMF | LINEDIGITMODE_DTMFEND)) == 0)
        return;
    for (const QChar digit : digits) {
        raiseCallEvent(call, TE_DIGITEVENT,
                       std::make_shared<SwitchDigitDetectionEvent>(call.shared_from_this(), digit.toUpper(),
                                                                   LINEDIGITMODE_DTMF, tickCount(),
                                                                   reg->callbackInstance));
    }
}

void SwitchCore::detectDigits(SimCall &call, qint32 mode)
{
    Lock lock(m_mutex);
    checkOwner(call);
    // Mode 0 turns detection off without needing the MONITORDIGITS feature.
    if (mode != 0)
        checkFeature(call, LINECALLFEATURE_MONITORDIGITS);
    // Every requested bit must be among the line's monitor modes.
    if ((mode & ~call.m_address->line().monitorDigitSupport) != 0)
        TapiError::raise(TAPI_E_INVALMODE);
    call.m_detectMode = mode;
    call.m_longs[CIL_MONITORDIGITMODES] = mode;
}

// --- Addresses ----------------------------------------------------------------

bool SwitchCore::messageWaiting(const SimAddress &address) const
{
    Lock lock(m_mutex);
    // An address unknown to the map reads as off.
    return m_messageWaiting.value(&address);
}

void SwitchCore::setMessageWaiting(const SimAddress &address, bool on)
{
    Lock lock(m_mutex);
    // An address that belongs to another core matches no line and changes nothing.
    for (const auto &line : m_addresses) {
        if (line.get() == &address)
            changeLamp(line, on);
    }
}

void SwitchCore::changeLamp(const std::shared_ptr<SimAddress> &line, bool on)
{
    bool &lamp = m_messageWaiting[line.get()];
    // Only a real change raises an event. It goes through raise() directly, so it is queued
    // whenever the switch runs, whether or not a call registration exists.
    if (lamp == on)
        return;
    lamp = on;
    raise(TE_ADDRESS, std::make_shared<SwitchAddressEvent>(on ? AE_MSGWAITON : AE_MSGWAITOFF, line));
}

// --- The far side ---------------------------------------------------------------

SwitchCore::Reply SwitchCore::handleRequest(const QJsonObject &request)
{
    const QString op = request.value(QLatin1String("op")).toString();
    try {
        // The whole request runs under the core's mutex, like the application's operations. Any
        // TapiError, an unknown op included, becomes an {"ok": false, "error": ...} reply.
        Lock lock(m_mutex);
        if (op == QLatin1String("offer"))
            return farOffer(request);
        if (op == QLatin1String("dial"))
            return farDial(request);
        if (op == QLatin1String("answer"))
            return farAnswer(request);
        if (op == QLatin1String("reject"))
            return farReject(request);
        if (op == QLatin1String("hangup"))
            return farHangup(request);
        if (op == QLatin1String("digits"))
            return farDigits(request);
        if (op == QLatin1String("set"))
            return farSet(request);
        if (op == QLatin1String("mwi"))
            return farMessageWaiting(request);
        if (op == QLatin1String("list"))
            return listCalls();
        if (op == QLatin1String("lines"))
            return listLines();
        throw TapiError(E_INVALIDARG, QStringLiteral("Unknown request \"%1\".").arg(op));
    } catch (const TapiError &error) {
        return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), error.message()}};
    }
}

std::shared_ptr<SimCall> SwitchCore::requestedCall(const QJsonObject &request) const
{
    // A missing or non-numeric "call" reads as -1 and is reported as not found. Only listed calls
    // can be named.
    const qint32 id = request.value(QLatin1String("call")).toInt(-1);
    const auto it = m_calls.find(id);
    if (it == m_calls.end())
        throw TapiError(TAPI_E_TARGETNOTFOUND, QStringLiteral("There is no call %1.").arg(request.value(QLatin1String("call")).toVariant().toString()));
    return it->second;
}

std::shared_ptr<SimAddress> SwitchCore::requestedLine(const QJsonObject &request) const
{
    // A line is named by its exact address or by its name in any case; the first match in
    // configuration order wins.
    const QString wanted = request.value(QLatin1String("line")).toString().trimmed();
    for (const auto &address : m_addresses) {
        if (address->line().dialableAddress == wanted || address->line().name.compare(wanted, Qt::CaseInsensitive) == 0)
            return address;
    }
    throw TapiError(TAPI_E_INVALADDRESS, QStringLiteral("There is no line \"%1\".").arg(wanted));
}

void SwitchCore::applyInfo(SimCall &call, const QJsonObject &request, bool report)
{
    const QJsonObject strings = request.value(QLatin1String("strings")).toObject();
    const QJsonObject buffers = request.value(QLatin1String("buffers")).toObject();
    // Resolve every name first, so a bad one changes nothing.
    std::vector<std::pair<CALLINFO_STRING, QString>> newStrings;
    for (auto it = strings.begin(); it != strings.end(); ++it)
        newStrings.emplace_back(CALLINFO_STRING(itemByName(StringNames, it.key())), it.value().toString());
    std::vector<std::pair<CALLINFO_BUFFER, QByteArray>> newBuffers;
    for (auto it = buffers.begin(); it != buffers.end(); ++it)
        newBuffers.emplace_back(CALLINFO_BUFFER(itemByName(BufferNames, it.key())), it.value().toString().toUtf8());
    for (const auto &[item, value] : newStrings) {
        call.m_strings[item] = value;
        // With report false the values are stored silently, as farOffer() does before the call is
        // announced.
        if (report)
            raiseInfoChange(call, changeCauseOf(item));
    }
    for (const auto &[item, value] : newBuffers) {
        call.m_buffers[item] = value;
        if (report)
            raiseInfoChange(call, changeCauseOf(item));
    }
}

// Resolves every name without storing anything, so farOffer() can fail before it takes a trunk.
void SwitchCore::checkInfoNames(const QJsonObject &request)
{
    const QJsonObject strings = request.value(QLatin1String("strings")).toObject();
    for (auto it = strings.begin(); it != strings.end(); ++it)
        itemByName(StringNames, it.key());
    const QJsonObject buffers = request.value(QLatin1String("buffers")).toObject();
    for (auto it = buffers.begin(); it != buffers.end(); ++it)
        itemByName(BufferNames, it.key());
}

namespace {

QJsonObject ok(std::initializer_list<std::pair<QString, QJsonValue>> values = {})
{
    // Every successful reply carries "ok": true together with the given fields.
    QJsonObject reply{{QStringLiteral("ok"), true}};
    for (const auto &[key, value] : values)
        reply.insert(key, value);
    return reply;
}

// The whole number a request gives for key, or fallback when it gives none.
qint32 wholeNumber(const QJsonObject &request, const char *key, qint32 fallback)
{
    const QJsonValue value = request.value(QLatin1String(key));
    if (value.isUndefined())
        return fallback;
    const double number = value.toDouble();
    // Only a JSON number with no fraction that fits in qint32 is accepted: 3 gives 3, while 2.5 or
    // "3" throw.
    if (!value.isDouble() || number != std::trunc(number) || number < std::numeric_limits<qint32>::min()
        || number > std::numeric_limits<qint32>::max())
        throw TapiError(E_INVALIDARG, QStringLiteral("\"%1\" must be a whole number.").arg(QLatin1String(key)));
    return qint32(number);
}

// The truth value a request gives for key; fallback when it gives none, an
// error when there is no fallback.
bool truthValue(const QJsonObject &request, const char *key, std::optional<bool> fallback = std::nullopt)
{
    const QJsonValue value = request.value(QLatin1String(key));
    // An absent key gives the fallback; without one, and for any non-boolean value, it throws.
    if (value.isUndefined() && fallback)
        return *fallback;
    if (!value.isBool())
        throw TapiError(E_INVALIDARG, QStringLiteral("\"%1\" must be true or false.").arg(QLatin1String(key)));
    return value.toBool();
}

} // namespace

SwitchCore::Reply SwitchCore::farOffer(const QJsonObject &request)
{
    const std::shared_ptr<SimAddress> line = requestedLine(request);
    qint32 trunk = wholeNumber(request, "trunk", 0);
    // An explicit trunk must be in 1 to trunks and free; without one the lowest free trunk is
    // taken below.
    if (request.contains(QLatin1String("trunk"))) {
        if (trunk <= 0)
            throw TapiError(E_INVALIDARG, QStringLiteral("A trunk number must be 1 or more."));
        if (trunk > m_config.trunks) {
            throw TapiError(E_INVALIDARG, QStringLiteral("There is no trunk %1: the switch has trunks 1 to %2.")
                                              .arg(trunk)
                                              .arg(m_config.trunks));
        }
        if (m_trunksInUse.count(trunk))
            throw TapiError(TAPI_E_INUSE, QStringLiteral("Trunk %1 is in use.").arg(trunk));
    }
    const qint32 origin = wholeNumber(request, "origin", LINECALLORIGIN_EXTERNAL);
    // The origin defaults to external; any value carrying the outbound bit is refused.
    if (origin & LINECALLORIGIN_OUTBOUND)
        throw TapiError(E_INVALIDARG, QStringLiteral("An offered call cannot have the outbound origin."));
    // Every check runs before a trunk is taken, so a refused offer leaves the trunks and calls
    // untouched.
    checkInfoNames(request);
    if (trunk == 0) {
        trunk = takeTrunk();
        if (trunk == 0)
            throw TapiError(TAPI_E_CALLUNAVAIL, QStringLiteral("Every outside line is busy."));
    } else {
        m_trunksInUse.insert(trunk);
    }

    const std::shared_ptr<SimCall> call = newCall(line);
    call->m_longs[CIL_ORIGIN] = origin;
    call->m_longs[CIL_TRUNK] = trunk;
    // The caller number and name become the outside party; they are empty strings when absent.
    call->m_outside = OutsideParty{request.value(QLatin1String("callerNumber")).toString(),
                                   request.value(QLatin1String("callerName")).toString(), trunk};
    call->m_farEndAnswered = true;
    setRemoteIdentity(*call, false);
    applyInfo(*call, request, false);
    joinHub(*call, newHub());
    offer(*call);
    // The reply gives the new call's id and its trunk, which is useful when the trunk was chosen
    // by the switch.
    return ok({{QStringLiteral("call"), call->m_id}, {QStringLiteral("trunk"), trunk}});
}

SwitchCore::Reply SwitchCore::farDial(const QJsonObject &request)
{
    // Someone at the desk of a line of this switch picks up and dials.
    const std::shared_ptr<SimAddress> line = requestedLine(request);
    const QString number = request.value(QLatin1String("number")).toString();
    // A number with no digits, or one inside the park orbits, is refused.
    if (dialDigits(number).isEmpty() || orbitOf(dialDigits(number)))
        TapiError::raise(TAPI_E_INVALADDRESS);
    // Made with newCall() rather than createCall(), so it is listed and not marked as the
    // application's. A registered application therefore gets a notification for it.
    const std::shared_ptr<SimCall> call = newCall(line);
    call->m_destination = number.trimmed();
    call->m_longs[CIL_ORIGIN] = LINECALLORIGIN_OUTBOUND;
    dial(*call, nullptr);
    return ok({{QStringLiteral("call"), call->m_id}});
}

SwitchCore::Reply SwitchCore::farAnswer(const QJsonObject &request)
{
    const std::shared_ptr<SimCall> call = requestedCall(request);
    // An unanswered outside number that is rung picks up, or a ringing line of this switch
    // answers; any other state is TAPI_E_INVALCALLSTATE.
    if (call->m_state == CS_INPROGRESS && call->m_outside && !call->m_farEndAnswered)
        farEndAnswers(*call);   // the outside number picks up
    else if (call->m_state == CS_OFFERING)
        answerLocally(*call);   // someone at the ringing desk picks up
    else
        TapiError::raise(TAPI_E_INVALCALLSTATE);
    return ok({{QStringLiteral("call"), call->m_id}});
}

SwitchCore::Reply SwitchCore::farReject(const QJsonObject &request)
{
    const std::shared_ptr<SimCall> call = requestedCall(request);
    // "busy" defaults to false; a present value that is not a boolean is an error.
    const bool busy = truthValue(request, "busy", false);
    if (call->m_state != CS_INPROGRESS || !call->m_outside || call->m_farEndAnswered)
        throw TapiError(TAPI_E_INVALCALLSTATE, QStringLiteral("Only a call ringing an outside number can be rejected."));
    end(*call, busy ? CEC_DISCONNECT_BUSY : CEC_DISCONNECT_REJECTED);
    return ok({{QStringLiteral("call"), call->m_id}});
}

SwitchCore::Reply SwitchCore::farHangup(const QJsonObject &request)
{
    const std::shared_ptr<SimCall> call = requestedCall(request);
    // Hanging up the outside party ends only this call and frees its trunk. Otherwise the desk
    // hangs up, and drop() also ends the far end.
    if (call->m_outside)
        end(*call, CEC_DISCONNECT_NORMAL);   // the outside party hangs up
    else
        drop(*call, CEC_DISCONNECT_NORMAL, CEC_DISCONNECT_NORMAL);   // the desk hangs up
    return ok({{QStringLiteral("call"), call->m_id}});
}

SwitchCore::Reply SwitchCore::farDigits(const QJsonObject &request)
{
    const std::shared_ptr<SimCall> call = requestedCall(request);
    const QString digits = request.value(QLatin1String("digits")).toString().toUpper();
    // Upper-cased before checking, so "a" is accepted as "A". The call must be connected.
    if (digits.isEmpty() || std::any_of(digits.begin(), digits.end(), [](QChar c) { return !QStringLiteral("0123456789*#ABCD").contains(c); }))
        TapiError::raise(TAPI_E_INVALDIGITS);
    if (call->m_state != CS_CONNECTED)
        TapiError::raise(TAPI_E_INVALCALLSTATE);
    // The reply tells whether the digits were reported. They are accepted either way, even when
    // detection is off.
    const bool detecting = (call->m_detectMode & (LINEDIGITMODE_DTMF | LINEDIGITMODE_DTMFEND)) != 0;
    detected(*call, digits);
    return ok({{QStringLiteral("call"), call->m_id}, {QStringLiteral("detected"), detecting}});
}

SwitchCore::Reply SwitchCore::farSet(const QJsonObject &request)
{
    const std::shared_ptr<SimCall> call = requestedCall(request);
    // Events are raised for each changed item; an unknown name fails before anything changes.
    applyInfo(*call, request, true);
    return ok({{QStringLiteral("call"), call->m_id}});
}

SwitchCore::Reply SwitchCore::farMessageWaiting(const QJsonObject &request)
{
    const std::shared_ptr<SimAddress> line = requestedLine(request);
    // "on" has no default, so a request without it is an error.
    const bool on = truthValue(request, "on");
    changeLamp(line, on);
    return ok({{QStringLiteral("line"), line->line().dialableAddress}, {QStringLiteral("on"), on}});
}

QJsonObject SwitchCore::describe(const SimCall &call) const
{
    QJsonObject strings;
    // Empty strings and buffers are left out of the description.
    for (const ItemName &n : StringNames) {
        if (!call.m_strings[n.item].isEmpty())
            strings.insert(QLatin1String(n.name), call.m_strings[n.item]);
    }
    QJsonObject buffers;
    for (const ItemName &n : BufferNames) {
        if (!call.m_buffers[n.item].isEmpty())
            buffers.insert(QLatin1String(n.name), QString::fromUtf8(call.m_buffers[n.item]));
    }
    // Optional fields below appear only when they apply: peer, outside number, digits sent,
    // conference membership, dialed number and related call.
    QJsonObject description{
        {QStringLiteral("call"), call.m_id},
        {QStringLiteral("line"), call.m_address->line().dialableAddress},
        {QStringLiteral("state"), call.m_state},
        {QStringLiteral("stateText"), QLatin1String(StateTexts[call.m_state])},
        {QStringLiteral("origin"), call.m_longs.value(CIL_ORIGIN)},
        {QStringLiteral("trunk"), call.m_longs.value(CIL_TRUNK)},
        {QStringLiteral("hub"), call.m_hub ? call.m_hub->id() : 0},
        {QStringLiteral("strings"), strings},
    };
    if (!buffers.isEmpty())
        description.insert(QStringLiteral("buffers"), buffers);
    if (const auto peer = call.m_peer.lock())
        description.insert(QStringLiteral("peer"), peer->m_id);
    if (call.m_outside)
        description.insert(QStringLiteral("outside"), call.m_outside->number);
    if (!call.m_digitsSent.isEmpty())
        description.insert(QStringLiteral("digitsSent"), call.m_digitsSent);
    if (call.m_conferenceMember)
        description.insert(QStringLiteral("conference"), true);
    if (!call.m_destination.isEmpty())
        description.insert(QStringLiteral("dialed"), call.m_destination);
    if (const auto primary = call.m_consultFor.lock())
        description.insert(QStringLiteral("relatedCall"), primary->m_id);
    return description;
}

SwitchCore::Reply SwitchCore::listCalls() const
{
    QJsonArray calls;
    // Lists only calls in m_calls, so idle application calls and ended calls are not shown.
    for (const auto &[id, call] : m_calls)
        calls.append(describe(*call));
    QJsonArray parked;
    // Parked parties are listed by orbit, with the orbit as a string, as park() returns it.
    for (const auto &[orbit, party] : m_parked) {
        parked.append(QJsonObject{{QStringLiteral("orbit"), QString::number(orbit)},
                                  {QStringLiteral("number"), party.number},
                                  {QStringLiteral("name"), party.name}});
    }
    return ok({{QStringLiteral("calls"), calls}, {QStringLiteral("parked"), parked}});
}

SwitchCore::Reply SwitchCore::listLines() const
{
    QJsonArray lines;
    for (const auto &address : m_addresses) {
        // "registered" tells whether an application currently listens for calls on the line.
        lines.append(QJsonObject{
            {QStringLiteral("line"), address->line().dialableAddress},
            {QStringLiteral("name"), address->line().name},
            {QStringLiteral("device"), address->permanentDeviceId()},
            {QStringLiteral("messageWaiting"), m_messageWaiting.value(address.get())},
            {QStringLiteral("registered"), registration(*address) != nullptr},
        });
    }
    return ok({{QStringLiteral("lines"), lines}});
}
