#pragma once

#include "DesktopError.h"

#include <QFlags>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// X window ids are 32-bit; 0 is never a window.
using WindowId = quint32;

// A key of the keyboard and the shift level that gives the wanted symbol.
struct KeyPosition
{
    quint8 keycode = 0;
    bool shift = false;      // level 2 (and 4)
    bool levelThree = false; // level 3 (and 4), the AltGr level
};

// A hot key as the desktop grabs it: modifiers plus the key symbol of the
// key's first level (letters in lower case).
struct HotkeyCombination
{
    enum Modifier { Shift = 0x1, Control = 0x2, Alt = 0x4 };
    Q_DECLARE_FLAGS(Modifiers, Modifier)

    Modifiers modifiers;
    quint32 keysym = 0;

    friend bool operator==(const HotkeyCombination &, const HotkeyCombination &) = default;
};
Q_DECLARE_OPERATORS_FOR_FLAGS(HotkeyCombination::Modifiers)

// One top-level application window.
struct DesktopWindow
{
    WindowId id = 0;
    QString title;
    qint64 pid = 0;        // 0 when the window does not say
    bool hasOwner = false; // a dialog or tool window of another window
};

// What the window functions can ask of a window.
enum class WindowCommand { Hide, Show, Minimize, Maximize, Restore };

// The seam between the input layer and the windowing system: the handful of
// primitives that hot keys, key sending and the window functions need. The
// X11 implementation is XcbDesktopSession; tests put a fake in its place.
//
// Every function may throw DesktopError (for example when the connection to
// the display is lost); none of them shows a message.
class DesktopSession : public QObject
{
    Q_OBJECT

public:
    ~DesktopSession() override;

    // --- Hot keys ---------------------------------------------------------

    // Grabs the combination for the whole desktop under the given id, so
    // hotkeyPressed(id) is emitted whenever it is pressed, whatever window
    // has the focus and whatever the lock keys. False when the keyboard has
    // no such key or another client already holds the combination.
    virtual bool grabHotkey(int id, const HotkeyCombination &combination) = 0;
    virtual void releaseHotkey(int id) = 0;

    // --- Synthetic keyboard input ----------------------------------------

    // Starts a run of key events: reads the keyboard layout as it is now.
    // Throws DesktopError when the desktop cannot take synthetic keys.
    virtual void beginKeyInput() = 0;
    // Where the current layout has the character or key symbol; nothing
    // when it cannot type it.
    virtual std::optional<KeyPosition> keyForCharacter(char32_t character) = 0;
    virtual std::optional<KeyPosition> keyForKeysym(quint32 keysym) = 0;
    // One key-down or key-up event, as if typed on the keyboard.
    virtual void sendKeyEvent(quint8 keycode, bool press) = 0;
    // Returns once this process's own windows have handled every key event
    // sent so far. Runs the event loop meanwhile.
    virtual void processSentKeys() = 0;
    // Flips the Num Lock state without sending key events.
    virtual void toggleNumLock() = 0;
    // Ends the run: hands every pending event to the display.
    virtual void endKeyInput() = 0;

    // --- Windows ----------------------------------------------------------

    // The top-level application windows, the topmost first.
    virtual QList<DesktopWindow> topLevelWindows() = 0;
    // Whether the window is shown (a minimised window counts as shown);
    // nothing when there is no such window.
    virtual std::optional<bool> isWindowVisible(WindowId window) = 0;
    // False when there is no such window.
    virtual bool applyWindowCommand(WindowId window, WindowCommand command) = 0;
    // Restores the window if minimised and makes it the active window; true
    // when it is now the active window.
    virtual bool activateWindow(WindowId window) = 0;
    // The top-level window that has the keyboard focus; 0 when none has.
    virtual WindowId activeWindow() = 0;

    // --- The process's session --------------------------------------------

    // The desktop of this process, connected on first use. Throws
    // DesktopUnavailable, with the reason, when there is none; the first
    // failure is final for the life of the process.
    static DesktopSession &shared();
    // Puts a session in place of the shared one (not owned); nullptr goes
    // back to the real desktop. For tests.
    static void setShared(DesktopSession *session);

    // Shows the message of an unavailable desktop in a box with the given
    // caption, but only the first time in the life of the process, so a
    // client without a display hears of it once and goes on quietly.
    static void reportUnavailable(const DesktopUnavailable &error, const QString &caption);

Q_SIGNALS:
    void hotkeyPressed(int id);

protected:
    explicit DesktopSession(QObject *parent = nullptr);
};
