#include "TLxHotkeyEngine.h"

#include "DesktopSession.h"
#include "HotkeyText.h"

#include "MessagePresenter.h"

TLxHotkeyEngine::TLxHotkeyEngine(DesktopSession *session, QObject *parent)
    : QObject(parent), m_session(session)
{
}

TLxHotkeyEngine::~TLxHotkeyEngine()
{
    while (!m_items.empty())
        deleteItem(count() - 1);
}

// The process's session is opened on first use, so an engine can exist
// (and stay quiet) where there is no display.
DesktopSession &TLxHotkeyEngine::session()
{
    DesktopSession &session = m_session ? *m_session : DesktopSession::shared();
    if (m_connected != &session) {
        if (m_connected)
            disconnect(m_connected, nullptr, this, nullptr);
        connect(&session, &DesktopSession::hotkeyPressed, this, &TLxHotkeyEngine::hotkeyPressed);
        m_connected = &session;
    }
    return session;
}

int TLxHotkeyEngine::RegisterHotkey(const QString &text, const QString &description, TLxHotkey::Handler handler,
                                    QObject *owner)
{
    if (text.trimmed().isEmpty())
        return 0;
    const auto refuse = [&] {
        showError(QStringLiteral("Unable to assign \"%1\" as the hotkey for \"%2\".").arg(text, description));
        return 0;
    };
    const std::optional<HotkeyCombination> combination = parseHotkeyText(text);
    if (!combination)
        return refuse();

    const int id = m_nextId++;
    try {
        if (!session().grabHotkey(id + 1, *combination))
            return refuse();
    } catch (const DesktopUnavailable &error) {
        DesktopSession::reportUnavailable(error, QStringLiteral("Error"));
        return 0;
    } catch (const DesktopError &) {
        return refuse();
    }
    m_items.push_back(std::make_unique<TLxHotkey>(id, std::move(handler), owner));
    return id + 1;
}

TLxHotkey *TLxHotkeyEngine::item(int index) const
{
    return index >= 0 && index < count() ? m_items[size_t(index)].get() : nullptr;
}

TLxHotkey *TLxHotkeyEngine::findItemId(int id) const
{
    for (const auto &hotkey : m_items) {
        if (hotkey->id() == id)
            return hotkey.get();
    }
    return nullptr;
}

void TLxHotkeyEngine::deleteItem(int index)
{
    if (index < 0 || index >= count())
        return;
    const int hotkeyId = m_items[size_t(index)]->hotkeyId();
    m_items.erase(m_items.begin() + index);
    if (m_connected) {
        try {
            m_connected->releaseHotkey(hotkeyId);
        } catch (const DesktopError &) {
            // A lost display holds no grabs any more.
        }
    }
}

void TLxHotkeyEngine::hotkeyPressed(int hotkeyId)
{
    if (const TLxHotkey *hotkey = findItemId(hotkeyId - 1))
        hotkey->trigger();
}
