#include "KeySender.h"

#include "DesktopSession.h"
#include "VirtualKeys.h"

#include "MessagePresenter.h"

#include <array>

namespace {

const QString Caption = QStringLiteral("SendKeys");

void showSendKeysBox(const QString &text)
{
    showMessage(Caption, text, MessagePresenter::Icon::None);
}

enum Modifier { Shift, Control, Alt, ModifierCount };

// One SendKeys call: the keys it holds down and how they are sent. Its
// destructor lets go of every key it still holds.
class KeyRun
{
public:
    KeyRun(DesktopSession &session, bool wait) : m_session(session), m_wait(wait)
    {
        m_session.beginKeyInput();
        constexpr std::array<std::array<quint32, 2>, ModifierCount> modifierSyms{{
            {0xffe1, 0xffe2}, // Shift_L, Shift_R
            {0xffe3, 0xffe4}, // Control_L, Control_R
            {0xffe9, 0xffea}, // Alt_L, Alt_R
        }};
        for (int modifier = 0; modifier < ModifierCount; ++modifier)
            m_modifierKeys[modifier] = plainKey(modifierSyms[modifier]);
        m_levelThreeKey = plainKey({0xfe03, 0xff7e}); // ISO_Level3_Shift, Mode_switch
    }

    ~KeyRun()
    {
        try {
            for (int modifier = 0; modifier < ModifierCount; ++modifier)
                releaseModifier(Modifier(modifier));
            m_session.endKeyInput();
        } catch (const DesktopError &) {
            // The display is gone, and with it every key held on it.
        }
    }

    bool send(const QString &text);

private:
    std::optional<quint8> plainKey(const std::array<quint32, 2> &keysyms)
    {
        for (quint32 keysym : keysyms) {
            if (const auto key = m_session.keyForKeysym(keysym); key && !key->shift && !key->levelThree)
                return key->keycode;
        }
        return std::nullopt;
    }

    void keyEvent(quint8 keycode, bool press)
    {
        m_session.sendKeyEvent(keycode, press);
        if (m_wait)
            m_session.processSentKeys();
    }

    quint8 modifierKey(Modifier modifier) const
    {
        static const char *const names[] = {"Shift", "Ctrl", "Alt"};
        if (!m_modifierKeys[modifier])
            throw DesktopError(QStringLiteral("The keyboard layout has no %1 key.").arg(QLatin1String(names[modifier])));
        return *m_modifierKeys[modifier];
    }

    void pressModifier(Modifier modifier)
    {
        keyEvent(modifierKey(modifier), true);
        m_held[modifier] = true;
    }

    void releaseModifier(Modifier modifier)
    {
        if (!m_held[modifier])
            return;
        m_held[modifier] = false;
        keyEvent(*m_modifierKeys[modifier], false);
    }

    void releasePrefixes()
    {
        for (int modifier = 0; modifier < ModifierCount; ++modifier)
            releaseModifier(Modifier(modifier));
    }

    // Presses the key count times, with the shift level it needs; a level
    // already held by a prefix is left as it is.
    void sendKey(const KeyPosition &key, int count)
    {
        const bool pressShift = key.shift && !m_held[Shift];
        if (pressShift)
            pressModifier(Shift);
        if (key.levelThree)
            keyEvent(*m_levelThreeKey, true);
        for (int i = 0; i < count; ++i) {
            keyEvent(key.keycode, true);
            keyEvent(key.keycode, false);
        }
        if (key.levelThree)
            keyEvent(*m_levelThreeKey, false);
        if (pressShift)
            releaseModifier(Shift);
    }

    // False when the layout cannot type the character.
    bool sendCharacter(char32_t character, int count)
    {
        const std::optional<KeyPosition> key = m_session.keyForCharacter(character);
        if (!key || (key->levelThree && !m_levelThreeKey))
            return false;
        sendKey(*key, count);
        return true;
    }

    void sendVirtualKey(int virtualKey, int count)
    {
        // A key this keyboard does not have (F16 on most) cannot be typed.
        if (const auto key = m_session.keyForKeysym(VirtualKeys::keysym(virtualKey)))
            sendKey(*key, count);
    }

    void sendNamed(const QString &braced);

    DesktopSession &m_session;
    bool m_wait;
    std::array<std::optional<quint8>, ModifierCount> m_modifierKeys;
    std::optional<quint8> m_levelThreeKey;
    std::array<bool, ModifierCount> m_held{};
};

// The text between braces other than "{{}" and "{}}".
void KeyRun::sendNamed(const QString &braced)
{
    QString name = braced.toUpper().left(20);
    int count = 1;
    if (const qsizetype blank = name.indexOf(QLatin1Char(' ')); blank >= 0) {
        const QString countText = name.mid(blank + 1);
        bool ok = false;
        count = countText.trimmed().toInt(&ok);
        if (!ok)
            throw SendKeysError(QStringLiteral("'%1' is not a valid repeat count").arg(countText));
        name.truncate(blank);
    }
    const QList<uint> characters = name.toUcs4();
    if (characters.size() == 1) {
        // A character the layout cannot type is skipped without a word.
        sendCharacter(characters.first(), count);
    } else if (name == QLatin1String("NUMLOCK")) {
        m_session.toggleNumLock();
    } else if (const std::optional<int> virtualKey = VirtualKeys::forSendKeysName(name)) {
        sendVirtualKey(*virtualKey, count);
    } else {
        showSendKeysBox(QStringLiteral("Invalid Key Name"));
    }
}

bool KeyRun::send(const QString &text)
{
    const QList<uint> characters = text.toUcs4();
    const qsizetype length = characters.size();
    bool group = false;
    for (qsizetype i = 0; i < length;) {
        const char32_t character = characters[i];
        switch (character) {
        case U'+':
            pressModifier(Shift);
            ++i;
            continue;
        case U'^':
            pressModifier(Control);
            ++i;
            continue;
        case U'%':
            pressModifier(Alt);
            ++i;
            continue;
        case U'(':
            group = true;
            ++i;
            continue;
        case U')':
            group = false;
            releasePrefixes();
            ++i;
            continue;
        case U'~':
            sendVirtualKey(VirtualKeys::Return, 1);
            ++i;
            break;
        case U'{':
            if (i + 2 < length && characters[i + 2] == U'}'
                && (characters[i + 1] == U'{' || characters[i + 1] == U'}')) {
                sendCharacter(characters[i + 1], 1);
                i += 3;
            } else {
                const qsizetype close = characters.indexOf(U'}', i + 1);
                if (close < 0) {
                    showSendKeysBox(QStringLiteral("No Close"));
                    return false;
                }
                sendNamed(QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()) + i + 1, close - i - 1));
                i = close + 1;
            }
            break;
        default:
            if (!sendCharacter(character, 1))
                showSendKeysBox(QStringLiteral("Invalid KeyName"));
            ++i;
            break;
        }
        if (!group)
            releasePrefixes();
    }
    return true;
}

} // namespace

KeySender::KeySender(DesktopSession *session) : m_session(session) {}

bool KeySender::SendKeys(const QString &text, bool wait)
{
    if (text.isEmpty())
        return false;
    try {
        DesktopSession &session = m_session ? *m_session : DesktopSession::shared();
        KeyRun run(session, wait);
        return run.send(text);
    } catch (const SendKeysError &) {
        throw;
    } catch (const DesktopUnavailable &error) {
        DesktopSession::reportUnavailable(error, Caption);
    } catch (const DesktopError &error) {
        showSendKeysBox(error.message());
    }
    return false;
}
