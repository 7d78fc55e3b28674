#pragma once

#include "DesktopSession.h"

#include <QString>

#include <optional>

// Reads a hot-key text as the settings and the macro slots store it:
// blanks anywhere are ignored, then any of the prefixes "Shift+", "Ctrl+"
// and "Alt+" (any case, any order) and one key, named as
// VirtualKeys::forShortcutName() accepts. "ctrl + shift + a" and
// "SHIFT+CTRL+A" are the same combination. Nothing for a text that does not
// parse (blank text included).
std::optional<HotkeyCombination> parseHotkeyText(const QString &text);
