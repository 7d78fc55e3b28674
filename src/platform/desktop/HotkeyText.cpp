#include "HotkeyText.h"

#include "VirtualKeys.h"

std::optional<HotkeyCombination> parseHotkeyText(const QString &text)
{
    QString rest = text;
    rest.remove(QLatin1Char(' '));
    HotkeyCombination combination;
    static const std::pair<QLatin1StringView, HotkeyCombination::Modifier> prefixes[] = {
        {QLatin1StringView("Shift+"), HotkeyCombination::Shift},
        {QLatin1StringView("Ctrl+"), HotkeyCombination::Control},
        {QLatin1StringView("Alt+"), HotkeyCombination::Alt},
    };
    for (bool found = true; found;) {
        found = false;
        for (const auto &[prefix, modifier] : prefixes) {
            if (rest.startsWith(prefix, Qt::CaseInsensitive)) {
                combination.modifiers |= modifier;
                rest.remove(0, prefix.size());
                found = true;
            }
        }
    }
    const std::optional<int> virtualKey = VirtualKeys::forShortcutName(rest);
    if (!virtualKey)
        return std::nullopt;
    combination.keysym = VirtualKeys::keysym(*virtualKey);
    return combination;
}
