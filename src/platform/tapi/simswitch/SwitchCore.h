#pragma once

#include "SimCall.h"
#include "SwitchConfig.h"
#include "TapiProvider.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

class IEventObject;
class SimAddress;
class SimCall;
class SimCallHub;

// The model of the simulated office switch: its lines, the live calls and
// their far ends, hubs, park orbits and trunks, and the event thread.
//
// Locking: one mutex guards the whole model. An operation takes it, checks
// and changes the model, queues the events the change causes and returns;
// it never waits for the event thread. The event thread takes the events
// off the queue one at a time and hands them to the provider's callback
// with the mutex released, so a callback that blocks while another thread
// calls back into the switch cannot deadlock. Timed behaviour (a far end
// answering, a ringing call giving up, digits finishing) is kept as timers
// that run under the mutex, on the event thread or on a thread waiting in
// a synchronous operation, whichever comes first.
class SwitchCore : public std::enable_shared_from_this<SwitchCore>
{
public:
    // Result of a far-side request: a JSON reply for the control socket.
    using Reply = QJsonObject;

    static std::shared_ptr<SwitchCore> create(const SwitchConfig &config, const QString &providerName);
    ~SwitchCore();

    void start(TapiEventCallback raise);
    void stop();

    const std::vector<std::shared_ptr<SimAddress>> &addresses() const { return m_addresses; }
    const SwitchConfig &config() const { return m_config; }

    void setCallNotifications(const SimAddress &address, bool monitor, bool owner, qint32 callbackInstance);

    // --- Operations of the telephony interfaces (SimAddress, SimCall, SimCallHub).
    std::shared_ptr<SimCall> createCall(const std::shared_ptr<SimAddress> &address, const QString &destination,
                                        qint32 addressType, qint32 mediaTypes);
    std::vector<std::shared_ptr<SimCall>> callsOn(const SimAddress &address) const;
    bool messageWaiting(const SimAddress &address) const;
    void setMessageWaiting(const SimAddress &address, bool on);

    CALL_STATE state(const SimCall &call) const;
    CALL_PRIVILEGE privilege(const SimCall &call) const;
    std::shared_ptr<SimCallHub> hub(const SimCall &call) const;
    qint32 infoLong(const SimCall &call, CALLINFO_LONG item) const;
    void setInfoLong(SimCall &call, CALLINFO_LONG item, qint32 value);
    QString infoString(const SimCall &call, CALLINFO_STRING item) const;
    void setInfoString(SimCall &call, CALLINFO_STRING item, const QString &value);
    QByteArray infoBuffer(const SimCall &call, CALLINFO_BUFFER item) const;
    void setInfoBuffer(SimCall &call, CALLINFO_BUFFER item, const QByteArray &value);

    void connect(SimCall &call, bool sync);
    void answer(SimCall &call);
    void disconnect(SimCall &call, DISCONNECT_CODE code);
    void hold(SimCall &call, bool hold);
    void swapHold(SimCall &call, ITBasicCallControl *heldCall);
    QString park(SimCall &call, const std::optional<QString> &orbit);
    void unpark(SimCall &call);
    void blindTransfer(SimCall &call, const QString &destination);
    void consult(SimCall &primary, ITBasicCallControl *consultation, bool conference, bool sync);
    void finish(SimCall &consultation, FINISH_MODE mode);
    void removeFromConference(SimCall &call);
    void generateDigits(SimCall &call, const QString &digits, qint32 mode);
    void detectDigits(SimCall &call, qint32 mode);

    std::vector<std::shared_ptr<SimCall>> hubCalls(const SimCallHub &hub) const;
    void clearHub(SimCallHub &hub);

    // --- Far-side requests (the control socket). Each answers a JSON object
    // with "ok" true and its results, or "ok" false and "error".
    Reply handleRequest(const QJsonObject &request);

private:
    struct Registration
    {
        bool owner = true;
        qint32 callbackInstance = 0;
    };
    struct ParkedParty
    {
        std::weak_ptr<SimCall> peer;
        std::optional<OutsideParty> outside;
        QString number;
        QString name;
    };
    struct PendingEvent
    {
        TAPI_EVENT kind;
        std::shared_ptr<IEventObject> object;
    };
    using Clock = std::chrono::steady_clock;
    using Lock = std::unique_lock<std::mutex>;

    explicit SwitchCore(const SwitchConfig &config);
    void addLines(const QString &providerName);
    void run(quint64 generation);

    // Everything below expects the mutex held.
    // A new call, listed among the live calls.
    std::shared_ptr<SimCall> newCall(const std::shared_ptr<SimAddress> &address);
    void list(SimCall &call);
    void setState(SimCall &call, CALL_STATE state, CALL_STATE_EVENT_CAUSE cause = CEC_NONE);
    // The call leaves the switch: disconnected, off its hub and its line.
    void end(SimCall &call, CALL_STATE_EVENT_CAUSE cause);
    // The line hangs up: a conference it set up ends, a line of this
    // switch at its far end is disconnected with farCause, then the call ends.
    void drop(SimCall &call, CALL_STATE_EVENT_CAUSE ownCause, CALL_STATE_EVENT_CAUSE farCause);
    static CALL_STATE_EVENT_CAUSE causeOf(DISCONNECT_CODE code);
    void dial(SimCall &call, const std::shared_ptr<SimCallHub> &hub);
    void offer(SimCall &call);
    void farEndAnswers(SimCall &call);
    void answerLocally(SimCall &call);
    void takeParked(SimCall &call, int orbit);
    // Connects the far ends of two calls to each other.
    void joinFarEnds(SimCall &first, SimCall &second);
    // Completes a transfer whose consultation call still rings.
    void handOverRinging(SimCall &primary, SimCall &consultation);
    void detected(SimCall &call, const QString &digits);
    // Fills the caller, called (and connected) id strings from the two ends.
    void setRemoteIdentity(SimCall &call, bool connected);
    void joinHub(SimCall &call, const std::shared_ptr<SimCallHub> &hub);
    void leaveHub(SimCall &call);
    std::shared_ptr<SimCallHub> newHub();
    void changeLamp(const std::shared_ptr<SimAddress> &line, bool on);

    void raise(TAPI_EVENT kind, std::shared_ptr<IEventObject> event);
    void raiseCallEvent(SimCall &call, TAPI_EVENT kind, std::shared_ptr<IEventObject> event);
    void raiseInfoChange(SimCall &call, CALLINFOCHANGE_CAUSE cause);
    void ensureNotified(SimCall &call);
    const Registration *registration(const SimAddress &address) const;
    void schedule(int delayMs, std::function<void()> action);
    bool runDueTimers();
    // Waits on condition until it is signalled or the next timer is due.
    void waitForWork(Lock &lock, std::condition_variable &condition);
    void waitWhileInProgress(Lock &lock, SimCall &call);
    // After a synchronous dial: throws unless the far end answered.
    static void checkAnswered(const SimCall &call);
    qint32 takeTrunk();
    void releaseTrunk(SimCall &call);
    std::shared_ptr<SimAddress> lineByNumber(const QString &digits) const;
    std::optional<int> orbitOf(const QString &digits) const;
    qint32 tickCount() const;

    void checkOwner(const SimCall &call) const;
    void checkFeature(const SimCall &call, quint32 features) const;
    void checkState(const SimCall &call, std::initializer_list<CALL_STATE> states) const;
    // The call has a far end, and is not the head of a conference.
    void checkFarEnd(const SimCall &call) const;
    std::shared_ptr<SimCall> sameSwitchCall(ITBasicCallControl *control) const;

    Reply farOffer(const QJsonObject &request);
    Reply farDial(const QJsonObject &request);
    Reply farAnswer(const QJsonObject &request);
    Reply farReject(const QJsonObject &request);
    Reply farHangup(const QJsonObject &request);
    Reply farDigits(const QJsonObject &request);
    Reply farSet(const QJsonObject &request);
    Reply farMessageWaiting(const QJsonObject &request);
    Reply listCalls() const;
    Reply listLines() const;
    std::shared_ptr<SimCall> requestedCall(const QJsonObject &request) const;
    std::shared_ptr<SimAddress> requestedLine(const QJsonObject &request) const;
    void applyInfo(SimCall &call, const QJsonObject &request, bool report);
    static void checkInfoNames(const QJsonObject &request);
    QJsonObject describe(const SimCall &call) const;

    const SwitchConfig m_config;
    std::vector<std::shared_ptr<SimAddress>> m_addresses;

    mutable std::mutex m_mutex;
    std::condition_variable m_workChanged;    // wakes the event thread
    std::condition_variable m_stateChanged;   // wakes synchronous operations
    TapiEventCallback m_raise;
    bool m_running = false;
    bool m_stopping = false;
    bool m_delivering = false;
    quint64 m_generation = 0;   // a new start's thread never shares work with a let-go one
    std::thread m_thread;
    std::deque<PendingEvent> m_queue;
    std::map<std::pair<Clock::time_point, quint64>, std::function<void()>> m_timers;
    quint64 m_timerSequence = 0;
    const Clock::time_point m_startTime = Clock::now();

    QHash<const SimAddress *, Registration> m_registrations;
    QHash<const SimAddress *, bool> m_messageWaiting;
    std::map<qint32, std::shared_ptr<SimCall>> m_calls;   // calls past idle and not yet ended, by id
    std::map<int, ParkedParty> m_parked;
    std::set<qint32> m_trunksInUse;
    qint32 m_nextCallId = 1;
    qint32 m_nextHubId = 1;
};
