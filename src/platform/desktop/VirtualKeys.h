#pragma once

#include <QString>

#include <optional>

// The virtual key codes that key-sending texts and hot-key texts are
// written in, and the X key symbols they stand for.
namespace VirtualKeys {

constexpr int Return = 0x0D;

// The key symbol of a virtual key: letters give their lower-case symbol,
// digits theirs, the named keys the symbol of the same key on a PC keyboard
// (not its keypad twin). 0 for a virtual key with no symbol here.
quint32 keysym(int virtualKey);

// The key-sending name table: "BACKSPACE", "LEFT", "F12", ... (41 names,
// upper case, matched exactly).
std::optional<int> forSendKeysName(const QString &name);

// The key part of a hot-key text: a letter, a digit, "F1"-"F12" or one of
// "BkSp", "Tab", "Esc", "Enter", "Space", "PgUp", "PgDn", "End", "Home",
// "Left", "Up", "Right", "Down", "Ins", "Del"; any case.
std::optional<int> forShortcutName(const QString &name);

} // namespace VirtualKeys
