#pragma once

#include "DesktopError.h"

#include <QString>

class DesktopSession;

// A key-sending text whose repeat count is not a number ("{LEFT x}"). The
// modifiers the text pressed are released before it is thrown.
class SendKeysError : public DesktopError
{
public:
    using DesktopError::DesktopError;
};

// Types a text into whatever window has the keyboard focus, as if the user
// typed it. The text is read left to right:
//   + ^ %        hold Shift, Ctrl, Alt for the next key (or group)
//   ( ... )      a group: the held modifiers stay down until ")"
//   ~            Enter
//   {name}       a named key ("{LEFT}", "{F5}", "{BACKSPACE}"), or one
//                character, upper-cased ("{a}" types "A"; "{+}" a plus);
//                "{name 3}" repeats it; "{{}" and "{}}" are the braces;
//                "{NUMLOCK}" flips the Num Lock state
//   other        the character, with the key and shift level the current
//                keyboard layout gives it
// Problems are shown in boxes captioned "SendKeys": "Invalid Key Name" for
// an unknown name (skipped), "Invalid KeyName" for a character the layout
// cannot type (skipped), "No Close" for a "{" without "}" (the call ends
// and returns false).
//
// Whatever happens, no modifier the text pressed is left down: also an
// unclosed group is released at the end.
class KeySender
{
public:
    // session: the desktop to type on; nullptr for the process's own.
    explicit KeySender(DesktopSession *session = nullptr);

    // False for an empty text, on "No Close", or when the desktop cannot
    // take keys (after a box saying why; without a display, only the
    // one-time notice of DesktopSession::reportUnavailable()). With wait,
    // every key event is handled by this process's own windows before the
    // next is sent, so text typed into our own widgets is there on return;
    // the event loop runs meanwhile.
    // Throws SendKeysError for a repeat count that is not a number.
    bool SendKeys(const QString &text, bool wait);

private:
    DesktopSession *m_session;
};
