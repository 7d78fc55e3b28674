#pragma once

#include "DesktopSession.h"

#include <QByteArray>
#include <QHash>

#include <map>
#include <memory>

class QSocketNotifier;
struct xcb_connection_t;

// DesktopSession on an X11 display (or XWayland), through a connection of
// its own, so it works whatever platform plugin Qt itself uses. Hot keys
// are passive key grabs on the root window, synthetic keys go out through
// XTEST, windows are found and driven through EWMH and ICCCM, falling back
// to the window tree and plain map/focus requests when no window manager
// runs. The connection is watched with a socket notifier, so hot keys are
// reported on the thread that created the session (the UI thread).
class XcbDesktopSession final : public DesktopSession
{
    Q_OBJECT

public:
    // Connects to $DISPLAY. Throws DesktopUnavailable, with a message fit
    // for the user, when there is no display to connect to.
    static std::unique_ptr<XcbDesktopSession> connect(QObject *parent = nullptr);
    ~XcbDesktopSession() override;

    bool grabHotkey(int id, const HotkeyCombination &combination) override;
    void releaseHotkey(int id) override;

    void beginKeyInput() override;
    std::optional<KeyPosition> keyForCharacter(char32_t character) override;
    std::optional<KeyPosition> keyForKeysym(quint32 keysym) override;
    void sendKeyEvent(quint8 keycode, bool press) override;
    void processSentKeys() override;
    void toggleNumLock() override;
    void endKeyInput() override;

    QList<DesktopWindow> topLevelWindows() override;
    std::optional<bool> isWindowVisible(WindowId window) override;
    bool applyWindowCommand(WindowId window, WindowCommand command) override;
    bool activateWindow(WindowId window) override;
    WindowId activeWindow() override;

private:
    class OwnKeyTracker;
    struct Grab
    {
        quint8 keycode;
        quint16 modifiers;
    };

    XcbDesktopSession(xcb_connection_t *connection, int screen, QObject *parent);

    void readEvents();
    void readEventsLater();
    void checkConnection() const;
    quint32 atom(const char *name);
    void loadKeyboard();
    std::optional<quint8> keycodeOnFirstLevel(quint32 keysym) const;
    bool windowManagerRunning();
    WindowId windowProperty(WindowId window, quint32 property);
    bool isIconic(WindowId window);
    void sendToRoot(WindowId window, quint32 messageType, const quint32 (&data)[5]);
    void setMaximized(WindowId window, bool maximized);
    bool activateWithoutManager(WindowId window);

    xcb_connection_t *m_connection;
    WindowId m_root = 0;
    quint16 m_screenWidth = 0;
    quint16 m_screenHeight = 0;
    bool m_hasXTest = false;
    bool m_hasXkb = false;
    bool m_readQueued = false;
    QSocketNotifier *m_notifier = nullptr;
    QHash<QByteArray, quint32> m_atoms;
    std::map<int, Grab> m_grabs;
    // Hot keys whose key is down, with the time of their last press.
    std::map<int, quint32> m_heldHotkeys;
    std::unique_ptr<OwnKeyTracker> m_ownKeys;

    // The layout as beginKeyInput() or grabHotkey() last read it.
    QHash<char32_t, KeyPosition> m_characters;
    QHash<quint32, KeyPosition> m_keysyms;
    quint16 m_numLockMask = 0;
};
