#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

// One registered system-wide hot key of a TLxHotkeyEngine.
class TLxHotkey
{
public:
    // Called with the hot key's id (collection id + 1).
    using Handler = std::function<void(int hotkeyId)>;

    TLxHotkey(int id, Handler handler, QObject *owner)
        : m_id(id), m_handler(std::move(handler)), m_owner(owner), m_hasOwner(owner != nullptr)
    {
    }

    // Unique in its engine, increasing from 0.
    int id() const { return m_id; }
    int hotkeyId() const { return m_id + 1; }
    QObject *owner() const { return m_owner; }

    // Runs the handler, unless the object it belongs to is gone. The
    // handler may delete this item.
    void trigger() const
    {
        if (!m_handler || (m_hasOwner && !m_owner))
            return;
        const Handler handler = m_handler;
        handler(hotkeyId());
    }

private:
    int m_id;
    Handler m_handler;
    QPointer<QObject> m_owner;
    bool m_hasOwner;
};
