#pragma once

#include <QtGlobal>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>

// A client of the test's own on the display, standing for another program:
// it grabs keys and reads the keyboard and window-manager state.
class XClient
{
public:
    XClient() : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~XClient() { xcb_disconnect(m_connection); }
    XClient(const XClient &) = delete;
    XClient &operator=(const XClient &) = delete;

    xcb_keycode_t keycode(xcb_keysym_t keysym)
    {
        xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(m_connection);
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keysym);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        xcb_key_symbols_free(symbols);
        return code;
    }

    bool grab(xcb_keysym_t keysym, quint16 modifiers)
    {
        auto cookie = xcb_grab_key_checked(m_connection, true, m_root, modifiers, keycode(keysym),
                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t *error = xcb_request_check(m_connection, cookie);
        std::free(error);
        return !error;
    }

    // Presses or releases a key as the keyboard would.
    void fakeKey(xcb_keysym_t keysym, bool press)
    {
        xcb_test_fake_input(m_connection, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode(keysym), XCB_CURRENT_TIME,
                            XCB_NONE, 0, 0, 0);
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    // The modifier state of the keyboard, locks included.
    quint16 modifierState()
    {
        xcb_query_pointer_reply_t *reply =
            xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr);
        const quint16 mask = reply ? reply->mask : 0;
        std::free(reply);
        return mask;
    }

    // True once a window manager has announced itself on the root window.
    bool windowManagerRunning()
    {
        const char name[] = "_NET_SUPPORTING_WM_CHECK";
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, false, std::strlen(name), name), nullptr);
        if (!atom)
            return false;
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, false, m_root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
        const bool running = reply && xcb_get_property_value_length(reply) >= 4;
        std::free(reply);
        std::free(atom);
        return running;
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_root;
};
