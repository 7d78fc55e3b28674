#pragma once

#include "DesktopSession.h"
#include "TLxHotkey.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

// The process's registry of system-wide hot keys. Each item grabs one key
// combination on the desktop for as long as it exists; pressing the
// combination, whatever application has the focus, runs the item's handler
// on the user-interface thread. One engine per process: hot key ids are
// unique only within an engine.
class TLxHotkeyEngine : public QObject
{
    Q_OBJECT

public:
    // session: the desktop to grab keys on; nullptr for the process's own.
    explicit TLxHotkeyEngine(DesktopSession *session = nullptr, QObject *parent = nullptr);
    ~TLxHotkeyEngine() override;

    // Registers the hot-key text (parseHotkeyText()) and returns its hot key
    // id, item id + 1. A blank text registers nothing and returns 0 quietly.
    // When the text does not parse or the combination is taken (by another
    // program, or already in this engine) the box "Unable to assign "text"
    // as the hotkey for "description"." is shown and 0 returned; without a
    // display, the one-time notice of DesktopSession::reportUnavailable().
    int RegisterHotkey(const QString &text, const QString &description, TLxHotkey::Handler handler,
                       QObject *owner);

    int count() const { return int(m_items.size()); }
    TLxHotkey *item(int index) const;
    // The item with that collection id, or nullptr.
    TLxHotkey *findItemId(int id) const;
    // Deletes the item at index and releases its combination.
    void deleteItem(int index);

private:
    void hotkeyPressed(int hotkeyId);
    DesktopSession &session();

    DesktopSession *m_session;
    QPointer<DesktopSession> m_connected;
    std::vector<std::unique_ptr<TLxHotkey>> m_items;
    int m_nextId = 0;
};
