/*
 * Collects telephony events handed to Event, so tests can block until a condition holds and then
 * inspect what arrived. Each entry is appended under the mutex, and the condition variable wakes
 * every waiter. The query helpers work on a copied snapshot and downcast each stored event to one
 * event interface, such as call state or call notification, matching calls and addresses by
 * pointer.
 */
#pragma once

#include "ITCallInfo.h"
#include "TapiEvents.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// A sink that keeps every event it is given, for tests to wait on and inspect.
class EventRecorder : public ITTAPIEventNotification
{
public:
    // Keeps the event exactly as delivered, unfiltered, together with its kind.
    struct Entry
    {
        TAPI_EVENT kind;
        std::shared_ptr<IEventObject> event;
    };

    void Event(TAPI_EVENT kind, const std::shared_ptr<IEventObject> &event) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_entries.push_back({kind, event});
        }
        // Notifies after the lock is released, so woken waiters find the mutex free.
        m_changed.notify_all();
    }

    std::vector<Entry> entries() const
    {
        std::lock_guard lock(m_mutex);
        // Returns a copy, so callers can iterate while new events keep arriving.
        return m_entries;
    }

    // Waits until done(entries) holds; false after the timeout.
    bool waitFor(const std::function<bool(const std::vector<Entry> &)> &done, int timeoutMs = 5000) const
    {
        std::unique_lock lock(m_mutex);
        // The predicate runs with the mutex held and is rechecked on every notification and
        // spurious wakeup; the result is its last value, false only when the deadline passes
        // first.
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return done(m_entries); });
    }

    // The states reported for call, in order.
    std::vector<CALL_STATE> states(const std::shared_ptr<ITCallInfo> &call) const
    {
        std::vector<CALL_STATE> result;
        for (const Entry &e : entries()) {
            // Only call state events for the very same call object count, in arrival order.
            if (auto s = std::dynamic_pointer_cast<ITCallStateEvent>(e.event); s && s->get_Call() == call)
                result.push_back(s->get_State());
        }
        return result;
    }

    bool waitForState(const std::shared_ptr<ITCallInfo> &call, CALL_STATE state, int timeoutMs = 5000) const
    {
        return waitFor([&](const std::vector<Entry> &entries) {
            for (const Entry &e : entries) {
                if (auto s = std::dynamic_pointer_cast<ITCallStateEvent>(e.event);
                    s && s->get_Call() == call && s->get_State() == state)
                    return true;
            }
            return false;
        }, timeoutMs);
    }

    // The first call reported by a TE_CALLNOTIFICATION on address, after
    // waiting for one.
    std::shared_ptr<ITCallInfo> waitForNewCall(const std::shared_ptr<ITAddress> &address, int timeoutMs = 5000) const
    {
        std::shared_ptr<ITCallInfo> found;
        waitFor([&](const std::vector<Entry> &entries) {
            for (const Entry &e : entries) {
                auto n = std::dynamic_pointer_cast<ITCallNotificationEvent>(e.event);
                // The first matching notification wins, even one recorded before the wait began;
                // found stays null when none comes within the timeout.
                if (n && n->get_Call()->get_Address() == address) {
                    found = n->get_Call();
                    return true;
                }
            }
            return false;
        }, timeoutMs);
        return found;
    }

    template<typename Interface>
    std::vector<std::shared_ptr<Interface>> eventsOf() const
    {
        std::vector<std::shared_ptr<Interface>> result;
        for (const Entry &e : entries()) {
            if (auto typed = std::dynamic_pointer_cast<Interface>(e.event))
                result.push_back(typed);
        }
        return result;
    }

private:
    // Recursive so that a waitFor predicate may use the other getters.
    mutable std::recursive_mutex m_mutex;
    // condition_variable_any is needed because plain condition_variable works only with
    // std::mutex.
    mutable std::condition_variable_any m_changed;
    std::vector<Entry> m_entries;
};
