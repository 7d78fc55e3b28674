/*
 * Stands in for the desktop session so tests can drive hotkey, key-sending and window code without
 * a display. The constructor builds fixed keyboard tables: each character or keysym maps to a
 * keycode plus two flags, and each keycode maps to the name written into the trace. Output members
 * record what the code under test asked for. Behaviour members are set by a test beforehand and
 * decide what the desktop answers. press() plays the user and fires hotkeyPressed for the grabs
 * the code made.
 */
#pragma once

#include "DesktopSession.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringList>

// A desktop in memory: a US keyboard with an AltGr level, hot-key grabs,
// and a list of windows. Key events are written down as "+name" (down) and
// "-name" (up), the name being the key's plain character or its symbol.
class FakeDesktopSession final : public DesktopSession
{
public:
    FakeDesktopSession()
    {
        // The two strings run in step, so position i is one key, unshifted then shifted. For
        // example '1' and '!' share a keycode, as on a US layout.
        const QString plain = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789`-=[]\\;',./");
        const QString shifted = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ)!@#$%^&*(~_+{}|:\"<>?");
        for (qsizetype i = 0; i < plain.size(); ++i) {
            // Printable keys get codes 10 to 56 (47 characters), and named keys start at 100, so
            // the two ranges never meet.
            const quint8 code = quint8(10 + i);
            m_names.insert(code, plain.mid(i, 1));
            m_characters.insert(plain[i].unicode(), {code, false, false});
            // Shifted characters reuse the plain key's code with the second flag set, so "A" is
            // traced as +Shift_L +a -a -Shift_L.
            m_characters.insert(shifted[i].unicode(), {code, true, false});
            // Only the plain characters are keysyms here, so asking for the keysym of 'A' gives no
            // key.
            m_keysyms.insert(plain[i].unicode(), {code, false, false});
        }
        // é is typed as the e key at the third level, and the sender wraps it in ISO_Level3_Shift.
        m_characters.insert(U'é', m_characters.value(U'e'));
        m_characters[U'é'].levelThree = true;
        addNamedKey(0x20, QStringLiteral("space"));
        // Must follow addNamedKey(0x20), because the space character copies that keysym's
        // position.
        m_characters.insert(U' ', m_keysyms.value(0x20));
        const std::pair<quint32, const char *> named[] = {
            {0xffe1, "Shift_L"}, {0xffe3, "Control_L"}, {0xffe9, "Alt_L"}, {0xfe03, "ISO_Level3_Shift"},
            {0xff0d, "Return"}, {0xff08, "BackSpace"}, {0xff09, "Tab"}, {0xff1b, "Escape"},
            {0xff51, "Left"}, {0xff52, "Up"}, {0xff53, "Right"}, {0xff54, "Down"}, {0xff50, "Home"},
            {0xff57, "End"}, {0xff55, "Prior"}, {0xff56, "Next"}, {0xff63, "Insert"}, {0xffff, "Delete"},
            {0xff61, "Print"}, {0xff7f, "Num_Lock"},
        };
        for (const auto &[keysym, name] : named)
            addNamedKey(keysym, QLatin1String(name));
        for (int f = 1; f <= 12; ++f) // no F13-F16, as on most keyboards
            addNamedKey(0xffbe + f - 1, QStringLiteral("F%1").arg(f));
    }

    // --- what the code under test did ---
    QStringList events;
    // Holds the keycodes pressed and not yet released. Tests expect it to be empty after each
    // send, which proves every press was undone.
    QSet<quint8> down;
    int numLockToggles = 0;
    // Counts processSentKeys calls. A waiting send is expected to make one call per event.
    int processCalls = 0;
    // Counts only the beginKeyInput calls that succeed, because a refused start throws before the
    // increment.
    int runs = 0;
    // Maps each hotkey id to the combination grabbed by the code under test. Released ids are
    // removed.
    QMap<int, HotkeyCombination> grabs;
    QList<std::pair<WindowId, WindowCommand>> commands;
    QList<WindowId> activated;

    // --- how the desktop behaves ---
    QList<HotkeyCombination> heldByOthers;
    QString refuseKeyInput; // non-empty: beginKeyInput() throws it
    QList<DesktopWindow> windows;
    // Lists the known windows and whether each is shown. A window missing from here counts as
    // unknown to the window methods below.
    QHash<WindowId, bool> visible;
    bool activationSucceeds = true;
    WindowId active = 0;

    QString trace() const { return events.join(QLatin1Char(' ')); }

    // The user presses the combination.
    void press(const HotkeyCombination &combination)
    {
        // Every grab with an equal combination fires. grabHotkey refuses duplicates, so at most
        // one does.
        for (auto it = grabs.cbegin(); it != grabs.cend(); ++it) {
            if (it.value() == combination)
                Q_EMIT hotkeyPressed(it.key());
        }
    }

    bool grabHotkey(int id, const HotkeyCombination &combination) override
    {
        // Refuses a combination that another program holds or that is already grabbed under any
        // id.
        if (heldByOthers.contains(combination) || grabs.values().contains(combination))
            return false;
        grabs.insert(id, combination);
        return true;
    }
    void releaseHotkey(int id) override { grabs.remove(id); }

    void beginKeyInput() override
    {
        if (!refuseKeyInput.isEmpty())
            throw DesktopError(refuseKeyInput);
        ++runs;
    }
    std::optional<KeyPosition> keyForCharacter(char32_t character) override
    {
        const auto it = m_characters.constFind(character);
        return it == m_characters.constEnd() ? std::nullopt : std::optional(*it);
    }
    std::optional<KeyPosition> keyForKeysym(quint32 keysym) override
    {
        const auto it = m_keysyms.constFind(keysym);
        return it == m_keysyms.constEnd() ? std::nullopt : std::optional(*it);
    }
    void sendKeyEvent(quint8 keycode, bool press) override
    {
        // Names come from the keycode, so shifted and AltGr characters are traced as their plain
        // key.
        events.append((press ? QLatin1Char('+') : QLatin1Char('-')) + m_names.value(keycode));
        if (press)
            down.insert(keycode);
        else
            down.remove(keycode);
    }
    void processSentKeys() override { ++processCalls; }
    void toggleNumLock() override { ++numLockToggles; }
    void endKeyInput() override {}

    QList<DesktopWindow> topLevelWindows() override { return windows; }
    std::optional<bool> isWindowVisible(WindowId window) override
    {
        const auto it = visible.constFind(window);
        return it == visible.constEnd() ? std::nullopt : std::optional(*it);
    }
    bool applyWindowCommand(WindowId window, WindowCommand command) override
    {
        commands.append({window, command});
        // Every command is recorded, even one that fails. Success needs only a known window,
        // whatever its visible flag says.
        return visible.contains(window);
    }
    bool activateWindow(WindowId window) override
    {
        activated.append(window);
        // Every attempt is recorded. It succeeds only while activationSucceeds is set and the
        // window is known.
        return activationSucceeds && visible.contains(window);
    }
    WindowId activeWindow() override { return active; }

private:
    void addNamedKey(quint32 keysym, const QString &name)
    {
        // Codes follow the keysym count. Space gets 147 because 47 characters are already in, and
        // the last F key gets 179. Up to 155 keysyms fit in a quint8.
        const quint8 code = quint8(100 + m_keysyms.size());
        m_keysyms.insert(keysym, {code, false, false});
        m_names.insert(code, name);
    }

    QHash<char32_t, KeyPosition> m_characters;
    QHash<quint32, KeyPosition> m_keysyms;
    QHash<quint8, QString> m_names;
};
