#include "XcbDesktopSession.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xtest.h>
// xkb.h names a struct member "explicit".
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdlib>
#include <span>

namespace {

struct FreeReply
{
    void operator()(void *reply) const { std::free(reply); }
};
template<typename T>
using Reply = std::unique_ptr<T, FreeReply>;

constexpr quint32 NumLockKeysym = 0xff7f;
constexpr quint32 Level3ShiftKeysym = 0xfe03;
constexpr quint32 IconicState = 3;
constexpr quint16 NetWmStateRemove = 0;
constexpr quint16 NetWmStateAdd = 1;
constexpr int ActivationWaitMs = 1000;
constexpr int OwnKeysWaitMs = 2000;

QString displayName()
{
    return qEnvironmentVariable("DISPLAY");
}

bool hasError(xcb_connection_t *connection, xcb_void_cookie_t cookie)
{
    Reply<xcb_generic_error_t> error(xcb_request_check(connection, cookie));
    return error != nullptr;
}

} // namespace

// Lets processSentKeys() know when this process's own windows have seen
// every key sent so far. Key events reach Qt on Qt's own X connection, so a
// round trip on ours is not enough: after the keys we send a client message
// to a window that Qt's connection created. The server delivers events to a
// client in order, so once Qt has handled the marker it has handled the keys.
class XcbDesktopSession::OwnKeyTracker final : public QAbstractNativeEventFilter
{
public:
    // Nothing when Qt does not run on X: then the keys cannot reach our own
    // windows through the display at all.
    static std::unique_ptr<OwnKeyTracker> create(xcb_connection_t *ours, WindowId root, quint32 markerType)
    {
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return nullptr;
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11 || !x11->connection())
            return nullptr;
        return std::unique_ptr<OwnKeyTracker>(new OwnKeyTracker(ours, x11->connection(), root, markerType));
    }

    ~OwnKeyTracker() override
    {
        // While the application object is being torn down Qt's connection
        // may already be closing; the server frees the window with it.
        if (QCoreApplication::instance()) {
            QCoreApplication::instance()->removeNativeEventFilter(this);
            xcb_destroy_window(m_qt, m_window);
            xcb_flush(m_qt);
        }
    }

    void waitForOwnWindows()
    {
        const quint32 serial = ++m_sent;
        xcb_client_message_event_t marker{};
        marker.response_type = XCB_CLIENT_MESSAGE;
        marker.format = 32;
        marker.window = m_window;
        marker.type = m_markerType;
        marker.data.data32[0] = serial;
        xcb_send_event(m_ours, false, m_window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&marker));
        xcb_flush(m_ours);

        // The timer only wakes the loop should the marker never come back.
        QTimer guard;
        guard.setSingleShot(true);
        guard.start(OwnKeysWaitMs);
        const QDeadlineTimer deadline(OwnKeysWaitMs);
        while (qint32(m_seen - serial) < 0 && !deadline.hasExpired() && !xcb_connection_has_error(m_ours))
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // Whatever the keys posted in turn (repaints, text changes).
        QCoreApplication::processEvents();
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto *client = reinterpret_cast<const xcb_client_message_event_t *>(event);
        if (client->window != m_window || client->type != m_markerType)
            return false;
        m_seen = client->data.data32[0];
        return true;
    }

private:
    OwnKeyTracker(xcb_connection_t *ours, xcb_connection_t *qt, WindowId root, quint32 markerType)
        : m_ours(ours), m_qt(qt), m_markerType(markerType)
    {
        m_window = xcb_generate_id(m_qt);
        xcb_create_window(m_qt, XCB_COPY_FROM_PARENT, m_window, root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        // Our connection names the window next; the server must know it.
        Reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus_reply(m_qt, xcb_get_input_focus(m_qt), nullptr));
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    xcb_connection_t *m_ours;
    xcb_connection_t *m_qt;
    quint32 m_markerType;
    WindowId m_window = 0;
    quint32 m_sent = 0;
    quint32 m_seen = 0;
};

std::unique_ptr<XcbDesktopSession> XcbDesktopSession::connect(QObject *parent)
{
    const QString display = displayName();
    if (display.isEmpty()) {
        throw DesktopUnavailable(QStringLiteral(
            "Hot keys, key sending and window functions are turned off: they need an X11 display, "
            "and this session has none (DISPLAY is not set)."));
    }
    int screen = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        throw DesktopUnavailable(QStringLiteral(
            "Hot keys, key sending and window functions are turned off: the X11 display \"%1\" "
            "cannot be reached.").arg(display));
    }
    return std::unique_ptr<XcbDesktopSession>(new XcbDesktopSession(connection, screen, parent));
}

XcbDesktopSession::XcbDesktopSession(xcb_connection_t *connection, int screen, QObject *parent)
    : DesktopSession(parent), m_connection(connection)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screen && it.rem; ++i)
        xcb_screen_next(&it);
    m_root = it.data->root;
    m_screenWidth = it.data->width_in_pixels;
    m_screenHeight = it.data->height_in_pixels;

    const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(m_connection, &xcb_test_id);
    m_hasXTest = xtest && xtest->present;
    const xcb_query_extension_reply_t *xkb = xcb_get_extension_data(m_connection, &xcb_xkb_id);
    if (xkb && xkb->present) {
        Reply<xcb_xkb_use_extension_reply_t> use(xcb_xkb_use_extension_reply(
            m_connection, xcb_xkb_use_extension(m_connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION),
            nullptr));
        m_hasXkb = use && use->supported;
    }
    if (m_hasXkb) {
        // Without this a held key arrives as release/press pairs; with it,
        // as repeated presses before one release, which readEvents() folds
        // into a single press.
        free(xcb_xkb_per_client_flags_reply(
            m_connection,
            xcb_xkb_per_client_flags(m_connection, XCB_XKB_ID_USE_CORE_KBD,
                                     XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                     XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0),
            nullptr));
    }

    m_ownKeys = OwnKeyTracker::create(m_connection, m_root, atom("_HALCYTE_KEYS_HANDLED"));

    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    QObject::connect(m_notifier, &QSocketNotifier::activated, this, &XcbDesktopSession::readEvents);
}

XcbDesktopSession::~XcbDesktopSession()
{
    m_ownKeys.reset();
    for (const auto &[id, grab] : m_grabs)
        xcb_ungrab_key(m_connection, grab.keycode, m_root, XCB_MOD_MASK_ANY);
    xcb_disconnect(m_connection);
}

void XcbDesktopSession::checkConnection() const
{
    if (xcb_connection_has_error(m_connection))
        throw DesktopError(QStringLiteral("The connection to the X11 display was lost."));
}

void XcbDesktopSession::readEvents()
{
    m_readQueued = false;
    constexpr quint16 modifierMask = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    // A held hot key is one press: auto-repeated presses of a combination
    // already down are dropped until its key is released. Where the server
    // still reports repeats as a release and a press with the same time
    // stamp, the pair is dropped too.
    bool releasePending = false;
    xcb_key_release_event_t pendingRelease = {};
    auto grabOf = [&](xcb_keycode_t keycode, quint16 state) -> int {
        for (const auto &[id, grab] : m_grabs)
            if (grab.keycode == keycode && grab.modifiers == (state & modifierMask))
                return id;
        return 0;
    };
    auto release = [&](const xcb_key_release_event_t &event) {
        for (auto it = m_heldHotkeys.begin(); it != m_heldHotkeys.end();) {
            const auto grab = m_grabs.find(it->first);
            if (grab == m_grabs.end() || grab->second.keycode == event.detail)
                it = m_heldHotkeys.erase(it);
            else
                ++it;
        }
    };
    while (xcb_generic_event_t *raw = xcb_poll_for_event(m_connection)) {
        Reply<xcb_generic_event_t> event(raw);
        const quint8 type = event->response_type & 0x7f;
        if (type == XCB_KEY_RELEASE) {
            if (releasePending)
                release(pendingRelease);
            pendingRelease = *reinterpret_cast<const xcb_key_release_event_t *>(event.get());
            releasePending = true;
            continue;
        }
        if (type != XCB_KEY_PRESS)
            continue;
        const auto *press = reinterpret_cast<const xcb_key_press_event_t *>(event.get());
        if (releasePending) {
            const bool repeat = pendingRelease.detail == press->detail && pendingRelease.time == press->time;
            if (!repeat)
                release(pendingRelease);
            releasePending = false;
        }
        const int id = grabOf(press->detail, press->state);
        if (!id)
            continue;
        // A release lost to a broken grab must not silence the key for
        // good: a press long after the last one is a new press.
        const auto held = m_heldHotkeys.find(id);
        const bool repeated = held != m_heldHotkeys.end() && quint32(press->time - held->second) < 1500;
        m_heldHotkeys[id] = press->time;
        if (!repeated)
            Q_EMIT hotkeyPressed(id);
    }
    if (releasePending)
        release(pendingRelease);
    if (xcb_connection_has_error(m_connection))
        m_notifier->setEnabled(false);
}

// Waiting for a reply may pull events into xcb's queue without the socket
// becoming readable again, so after a round trip the queue is read from the
// event loop.
void XcbDesktopSession::readEventsLater()
{
    if (m_readQueued)
        return;
    m_readQueued = true;
    QMetaObject::invokeMethod(this, &XcbDesktopSession::readEvents, Qt::QueuedConnection);
}

quint32 XcbDesktopSession::atom(const char *name)
{
    const QByteArray key(name);
    if (auto it = m_atoms.constFind(key); it != m_atoms.constEnd())
        return *it;
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, false, key.size(), name), nullptr));
    const quint32 value = reply ? quint32(reply->atom) : quint32(XCB_ATOM_NONE);
    if (value != XCB_ATOM_NONE)
        m_atoms.insert(key, value);
    return value;
}

// Reads the core keyboard mapping and notes where each key symbol and each
// character sits in the group now in use: plain level first, then Shift,
// then the AltGr levels, lower keycodes before higher, so "1" comes from
// the main row rather than the keypad.
void XcbDesktopSession::loadKeyboard()
{
    checkConnection();
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    const quint8 first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    auto mappingCookie = xcb_get_keyboard_mapping(m_connection, first, count);
    auto modifiersCookie = xcb_get_modifier_mapping(m_connection);
    int group = 0;
    if (m_hasXkb) {
        Reply<xcb_xkb_get_state_reply_t> state(xcb_xkb_get_state_reply(
            m_connection, xcb_xkb_get_state(m_connection, XCB_XKB_ID_USE_CORE_KBD), nullptr));
        if (state)
            group = state->group;
    }
    Reply<xcb_get_keyboard_mapping_reply_t> mapping(
        xcb_get_keyboard_mapping_reply(m_connection, mappingCookie, nullptr));
    Reply<xcb_get_modifier_mapping_reply_t> modifiers(
        xcb_get_modifier_mapping_reply(m_connection, modifiersCookie, nullptr));
    readEventsLater();
    checkConnection();

    m_characters.clear();
    m_keysyms.clear();
    m_numLockMask = 0;
    if (!mapping)
        return;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perKey = mapping->keysyms_per_keycode;

    struct Column
    {
        int index;
        bool shift;
        bool levelThree;
    };
    // The core mapping lists group 1 levels 1-2, group 2 levels 1-2, then
    // group 1 levels 3-4.
    static constexpr Column firstGroup[] = {{0, false, false}, {1, true, false}, {4, false, true}, {5, true, true}};
    static constexpr Column secondGroup[] = {{2, false, false}, {3, true, false}};
    const auto columns = group == 1 ? std::span<const Column>(secondGroup) : std::span<const Column>(firstGroup);
    for (const Column &column : columns) {
        if (column.index >= perKey)
            continue;
        for (int key = 0; key < count; ++key) {
            const xcb_keysym_t sym = syms[key * perKey + column.index];
            if (sym == XCB_NO_SYMBOL)
                continue;
            const KeyPosition position{quint8(first + key), column.shift, column.levelThree};
            if (!m_keysyms.contains(sym))
                m_keysyms.insert(sym, position);
            if (const char32_t character = xkb_keysym_to_utf32(sym); character && !m_characters.contains(character))
                m_characters.insert(character, position);
        }
    }

    if (modifiers) {
        const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(modifiers.get());
        const int perModifier = modifiers->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8 && !m_numLockMask; ++modifier) {
            for (int i = 0; i < perModifier; ++i) {
                const xcb_keycode_t code = codes[modifier * perModifier + i];
                if (code < first || code >= first + count)
                    continue;
                const xcb_keysym_t *keySyms = syms + (code - first) * perKey;
                if (std::find(keySyms, keySyms + perKey, NumLockKeysym) != keySyms + perKey) {
                    m_numLockMask = quint16(1u << modifier);
                    break;
                }
            }
        }
    }
}

std::optional<quint8> XcbDesktopSession::keycodeOnFirstLevel(quint32 keysym) const
{
    const auto it = m_keysyms.constFind(keysym);
    if (it == m_keysyms.constEnd() || it->shift || it->levelThree)
        return std::nullopt;
    return it->keycode;
}

bool XcbDesktopSession::grabHotkey(int id, const HotkeyCombination &combination)
{
    loadKeyboard();
    const std::optional<quint8> keycode = keycodeOnFirstLevel(combination.keysym);
    if (!keycode)
        return false;
    quint16 modifiers = 0;
    if (combination.modifiers & HotkeyCombination::Shift)
        modifiers |= XCB_MOD_MASK_SHIFT;
    if (combination.modifiers & HotkeyCombination::Control)
        modifiers |= XCB_MOD_MASK_CONTROL;
    if (combination.modifiers & HotkeyCombination::Alt)
        modifiers |= XCB_MOD_MASK_1;
    // The X server would let this client grab the same combination twice.
    for (const auto &[otherId, grab] : m_grabs) {
        if (grab.keycode == *keycode && grab.modifiers == modifiers)
            return false;
    }

    // Caps Lock and Num Lock are modifiers to the server: grab every
    // combination of them, or the hot key dies while a lock is on.
    QList<quint16> locks{0, XCB_MOD_MASK_LOCK};
    if (m_numLockMask)
        locks += {m_numLockMask, quint16(m_numLockMask | XCB_MOD_MASK_LOCK)};
    QList<xcb_void_cookie_t> cookies;
    for (quint16 lock : locks) {
        cookies.append(xcb_grab_key_checked(m_connection, true, m_root, modifiers | lock, *keycode,
                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    bool refused = false;
    for (xcb_void_cookie_t cookie : cookies)
        refused = hasError(m_connection, cookie) || refused;
    readEventsLater();
    if (refused) {
        // Only grabs this client holds are released.
        for (quint16 lock : locks)
            xcb_ungrab_key(m_connection, *keycode, m_root, modifiers | lock);
        xcb_flush(m_connection);
        return false;
    }
    m_grabs[id] = {*keycode, modifiers};
    return true;
}

void XcbDesktopSession::releaseHotkey(int id)
{
    const auto it = m_grabs.find(id);
    if (it == m_grabs.end())
        return;
    QList<quint16> locks{0, XCB_MOD_MASK_LOCK};
    if (m_numLockMask)
        locks += {m_numLockMask, quint16(m_numLockMask | XCB_MOD_MASK_LOCK)};
    for (quint16 lock : locks)
        xcb_ungrab_key(m_connection, it->second.keycode, m_root, it->second.modifiers | lock);
    // A round trip, not just a flush: when this returns the server has
    // released the combination, so another program may grab it at once.
    Reply<xcb_get_input_focus_reply_t>(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    m_heldHotkeys.erase(it->first);
    m_grabs.erase(it);
}

void XcbDesktopSession::beginKeyInput()
{
    if (!m_hasXTest) {
        throw DesktopError(QStringLiteral(
            "The X11 display does not accept synthetic key events (its XTEST extension is missing)."));
    }
    loadKeyboard();
}

std::optional<KeyPosition> XcbDesktopSession::keyForCharacter(char32_t character)
{
    const auto it = m_characters.constFind(character);
    return it == m_characters.constEnd() ? std::nullopt : std::optional(*it);
}

std::optional<KeyPosition> XcbDesktopSession::keyForKeysym(quint32 keysym)
{
    const auto it = m_keysyms.constFind(keysym);
    return it == m_keysyms.constEnd() ? std::nullopt : std::optional(*it);
}

void XcbDesktopSession::sendKeyEvent(quint8 keycode, bool press)
{
    checkConnection();
    xcb_test_fake_input(m_connection, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME,
                        XCB_NONE, 0, 0, 0);
}

void XcbDesktopSession::processSentKeys()
{
    checkConnection();
    if (m_ownKeys) {
        m_ownKeys->waitForOwnWindows();
        return;
    }
    Reply<xcb_get_input_focus_reply_t>(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    readEventsLater();
    QCoreApplication::processEvents();
}

void XcbDesktopSession::toggleNumLock()
{
    checkConnection();
    if (!m_hasXkb || !m_numLockMask) {
        // Without XKB the lock can only be flipped by its key.
        if (const auto key = keyForKeysym(NumLockKeysym)) {
            sendKeyEvent(key->keycode, true);
            sendKeyEvent(key->keycode, false);
        }
        return;
    }
    Reply<xcb_xkb_get_state_reply_t> state(xcb_xkb_get_state_reply(
        m_connection, xcb_xkb_get_state(m_connection, XCB_XKB_ID_USE_CORE_KBD), nullptr));
    readEventsLater();
    if (!state)
        return;
    const quint8 mask = quint8(m_numLockMask);
    const quint8 locked = (state->lockedMods & mask) ? 0 : mask;
    xcb_xkb_latch_lock_state(m_connection, XCB_XKB_ID_USE_CORE_KBD, mask, locked, 0, 0, 0, 0, 0);
}

void XcbDesktopSession::endKeyInput()
{
    xcb_flush(m_connection);
}

WindowId XcbDesktopSession::windowProperty(WindowId window, quint32 property)
{
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, false, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!reply || xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    return *static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
}

bool XcbDesktopSession::windowManagerRunning()
{
    const quint32 check = atom("_NET_SUPPORTING_WM_CHECK");
    const WindowId child = windowProperty(m_root, check);
    return child && windowProperty(child, check) == child;
}

QList<DesktopWindow> XcbDesktopSession::topLevelWindows()
{
    checkConnection();
    QList<WindowId> order;
    if (windowManagerRunning()) {
        // Stacking order is bottom to top; the plain list is oldest first.
        for (const char *listName : {"_NET_CLIENT_LIST_STACKING", "_NET_CLIENT_LIST"}) {
            Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
                m_connection,
                xcb_get_property(m_connection, false, m_root, atom(listName), XCB_ATOM_WINDOW, 0, 65536), nullptr));
            if (!reply || xcb_get_property_value_length(reply.get()) == 0)
                continue;
            const auto *ids = static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
            for (int i = xcb_get_property_value_length(reply.get()) / 4 - 1; i >= 0; --i)
                order.append(ids[i]);
            break;
        }
    } else {
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr));
        if (tree) {
            const xcb_window_t *children = xcb_query_tree_children(tree.get());
            for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i)
                order.append(children[i]);
        }
    }

    const quint32 netName = atom("_NET_WM_NAME");
    const quint32 utf8 = atom("UTF8_STRING");
    const quint32 netPid = atom("_NET_WM_PID");
    struct Pending
    {
        xcb_get_property_cookie_t netName, name, pid, transient;
    };
    // Ask for everything first, then collect: one round trip, not four per window.
    QList<Pending> pending;
    pending.reserve(order.size());
    for (WindowId window : order) {
        pending.append({xcb_get_property(m_connection, false, window, netName, utf8, 0, 1024),
                        xcb_get_property(m_connection, false, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
                        xcb_get_property(m_connection, false, window, netPid, XCB_ATOM_CARDINAL, 0, 1),
                        xcb_get_property(m_connection, false, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1)});
    }
    auto fetch = [&](xcb_get_property_cookie_t cookie) {
        return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(m_connection, cookie, nullptr));
    };
    QList<DesktopWindow> windows;
    for (qsizetype i = 0; i < order.size(); ++i) {
        DesktopWindow window;
        window.id = order[i];
        const auto netTitle = fetch(pending[i].netName);
        const auto title = fetch(pending[i].name);
        const auto pid = fetch(pending[i].pid);
        const auto transient = fetch(pending[i].transient);
        if (netTitle && xcb_get_property_value_length(netTitle.get()) > 0) {
            window.title = QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(netTitle.get())),
                                             xcb_get_property_value_length(netTitle.get()));
        } else if (title && xcb_get_property_value_length(title.get()) > 0) {
            const auto *text = static_cast<const char *>(xcb_get_property_value(title.get()));
            const int length = xcb_get_property_value_length(title.get());
            window.title = title->type == utf8 ? QString::fromUtf8(text, length) : QString::fromLatin1(text, length);
        }
        if (pid && xcb_get_property_value_length(pid.get()) >= 4)
            window.pid = *static_cast<const quint32 *>(xcb_get_property_value(pid.get()));
        window.hasOwner = transient && xcb_get_property_value_length(transient.get()) >= 4
            && *static_cast<const quint32 *>(xcb_get_property_value(transient.get())) != XCB_NONE;
        windows.append(window);
    }
    readEventsLater();
    return windows;
}

bool XcbDesktopSession::isIconic(WindowId window)
{
    const quint32 wmState = atom("WM_STATE");
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, false, window, wmState, wmState, 0, 1), nullptr));
    return reply && xcb_get_property_value_length(reply.get()) >= 4
        && *static_cast<const quint32 *>(xcb_get_property_value(reply.get())) == IconicState;
}

std::optional<bool> XcbDesktopSession::isWindowVisible(WindowId window)
{
    checkConnection();
    Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    readEventsLater();
    if (!attributes)
        return std::nullopt;
    return attributes->map_state == XCB_MAP_STATE_VIEWABLE || isIconic(window);
}

void XcbDesktopSession::sendToRoot(WindowId window, quint32 messageType, const quint32 (&data)[5])
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = messageType;
    std::copy(std::begin(data), std::end(data), message.data.data32);
    xcb_send_event(m_connection, false, m_root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
}

void XcbDesktopSession::setMaximized(WindowId window, bool maximized)
{
    sendToRoot(window, atom("_NET_WM_STATE"),
               {maximized ? NetWmStateAdd : NetWmStateRemove, atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 2, 0});
}

bool XcbDesktopSession::applyWindowCommand(WindowId window, WindowCommand command)
{
    const std::optional<bool> visible = isWindowVisible(window);
    if (!visible)
        return false;
    const bool managed = windowManagerRunning();
    switch (command) {
    case WindowCommand::Hide:
        xcb_unmap_window(m_connection, window);
        if (managed) {
            // A synthetic unmap tells the window manager to withdraw the
            // window even when it is iconified (ICCCM 4.1.4).
            xcb_unmap_notify_event_t unmap{};
            unmap.response_type = XCB_UNMAP_NOTIFY;
            unmap.event = m_root;
            unmap.window = window;
            xcb_send_event(m_connection, false, m_root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char *>(&unmap));
        }
        break;
    case WindowCommand::Show:
        xcb_map_window(m_connection, window);
        break;
    case WindowCommand::Minimize:
        if (!managed) {
            xcb_unmap_window(m_connection, window);
        } else if (!*visible) {
            // A withdrawn window starts iconic when its hints say so.
            const quint32 hints[9] = {2 /* StateHint */, 0, IconicState, 0, 0, 0, 0, 0, 0};
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS,
                                32, 9, hints);
            xcb_map_window(m_connection, window);
        } else {
            sendToRoot(window, atom("WM_CHANGE_STATE"), {IconicState, 0, 0, 0, 0});
        }
        break;
    case WindowCommand::Maximize:
        xcb_map_window(m_connection, window);
        if (managed) {
            setMaximized(window, true);
        } else {
            const quint32 geometry[] = {0, 0, m_screenWidth, m_screenHeight};
            xcb_configure_window(m_connection, window,
                                 XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH
                                     | XCB_CONFIG_WINDOW_HEIGHT,
                                 geometry);
        }
        break;
    case WindowCommand::Restore:
        // Mapping an iconic window brings it back (ICCCM 4.1.4).
        if (managed && !isIconic(window))
            setMaximized(window, false);
        xcb_map_window(m_connection, window);
        break;
    }
    xcb_flush(m_connection);
    return true;
}

bool XcbDesktopSession::activateWithoutManager(WindowId window)
{
    xcb_map_window(m_connection, window);
    const quint32 above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    if (hasError(m_connection,
                 xcb_set_input_focus_checked(m_connection, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME)))
        return false;
    Reply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    return focus && focus->focus == window;
}

bool XcbDesktopSession::activateWindow(WindowId window)
{
    if (!isWindowVisible(window).has_value())
        return false;
    if (!windowManagerRunning()) {
        const bool active = activateWithoutManager(window);
        readEventsLater();
        return active;
    }
    xcb_map_window(m_connection, window);
    // Source 2: a request on the user's behalf, which managers honour
    // rather than merely marking the window as wanting attention.
    const quint32 netActiveWindow = atom("_NET_ACTIVE_WINDOW");
    sendToRoot(window, netActiveWindow, {2, XCB_CURRENT_TIME, 0, 0, 0});
    xcb_flush(m_connection);
    // The manager acts in its own time; watch its answer for a while.
    const QDeadlineTimer deadline(ActivationWaitMs);
    bool active = windowProperty(m_root, netActiveWindow) == window;
    while (!active && !deadline.hasExpired()) {
        QThread::msleep(10);
        active = windowProperty(m_root, netActiveWindow) == window;
    }
    readEventsLater();
    return active;
}

WindowId XcbDesktopSession::activeWindow()
{
    checkConnection();
    if (windowManagerRunning()) {
        const WindowId active = windowProperty(m_root, atom("_NET_ACTIVE_WINDOW"));
        readEventsLater();
        return active;
    }
    Reply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    WindowId window = focus ? focus->focus : XCB_NONE;
    if (window == XCB_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT || window == m_root) {
        readEventsLater();
        return 0;
    }
    // The focus may sit on a child window; the top-level is the root's child.
    for (;;) {
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
        if (!tree || tree->parent == m_root || tree->parent == XCB_NONE)
            break;
        window = tree->parent;
    }
    readEventsLater();
    return window;
}
