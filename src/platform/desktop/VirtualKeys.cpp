#include "VirtualKeys.h"

#include <QHash>

namespace VirtualKeys {

quint32 keysym(int virtualKey)
{
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return quint32(virtualKey - 'A' + 'a');
    if (virtualKey >= '0' && virtualKey <= '9')
        return quint32(virtualKey);
    if (virtualKey >= 0x70 && virtualKey <= 0x87) // F1-F24
        return 0xffbe + quint32(virtualKey - 0x70);
    switch (virtualKey) {
    case 0x03: return 0xff6b; // Break
    case 0x08: return 0xff08; // BackSpace
    case 0x09: return 0xff09; // Tab
    case 0x0C: return 0xff0b; // Clear
    case 0x0D: return 0xff0d; // Return
    case 0x14: return 0xffe5; // Caps_Lock
    case 0x1B: return 0xff1b; // Escape
    case 0x20: return 0x0020; // space
    case 0x21: return 0xff55; // Prior
    case 0x22: return 0xff56; // Next
    case 0x23: return 0xff57; // End
    case 0x24: return 0xff50; // Home
    case 0x25: return 0xff51; // Left
    case 0x26: return 0xff52; // Up
    case 0x27: return 0xff53; // Right
    case 0x28: return 0xff54; // Down
    case 0x2A: return 0xff61; // Print
    case 0x2D: return 0xff63; // Insert
    case 0x2E: return 0xffff; // Delete
    case 0x2F: return 0xff6a; // Help
    case 0x90: return 0xff7f; // Num_Lock
    case 0x91: return 0xff14; // Scroll_Lock
    default: return 0;
    }
}

std::optional<int> forSendKeysName(const QString &name)
{
    static const QHash<QString, int> names = {
        {QStringLiteral("BACKSPACE"), 0x08}, {QStringLiteral("BKSP"), 0x08},
        {QStringLiteral("BREAK"), 0x03},     {QStringLiteral("BS"), 0x08},
        {QStringLiteral("CAPSLOCK"), 0x14},  {QStringLiteral("CLEAR"), 0x0C},
        {QStringLiteral("DEL"), 0x2E},       {QStringLiteral("DELETE"), 0x2E},
        {QStringLiteral("DOWN"), 0x28},      {QStringLiteral("END"), 0x23},
        {QStringLiteral("ENTER"), 0x0D},     {QStringLiteral("ESC"), 0x1B},
        {QStringLiteral("ESCAPE"), 0x1B},    {QStringLiteral("F1"), 0x70},
        {QStringLiteral("F10"), 0x79},       {QStringLiteral("F11"), 0x7A},
        {QStringLiteral("F12"), 0x7B},       {QStringLiteral("F13"), 0x7C},
        {QStringLiteral("F14"), 0x7D},       {QStringLiteral("F15"), 0x7E},
        {QStringLiteral("F16"), 0x7F},       {QStringLiteral("F2"), 0x71},
        {QStringLiteral("F3"), 0x72},        {QStringLiteral("F4"), 0x73},
        {QStringLiteral("F5"), 0x74},        {QStringLiteral("F6"), 0x75},
        {QStringLiteral("F7"), 0x76},        {QStringLiteral("F8"), 0x77},
        {QStringLiteral("F9"), 0x78},        {QStringLiteral("HELP"), 0x2F},
        {QStringLiteral("HOME"), 0x24},      {QStringLiteral("INS"), 0x2D},
        {QStringLiteral("LEFT"), 0x25},      {QStringLiteral("NUMLOCK"), 0x90},
        {QStringLiteral("PGDN"), 0x22},      {QStringLiteral("PGUP"), 0x21},
        // The Print key, not Print Screen (0x2C).
        {QStringLiteral("PRTSC"), 0x2A},     {QStringLiteral("RIGHT"), 0x27},
        {QStringLiteral("SCROLLLOCK"), 0x91}, {QStringLiteral("TAB"), 0x09},
        {QStringLiteral("UP"), 0x26},
    };
    const auto it = names.constFind(name);
    return it == names.constEnd() ? std::nullopt : std::optional(*it);
}

std::optional<int> forShortcutName(const QString &name)
{
    if (name.isEmpty())
        return std::nullopt;
    if (name.size() == 1) {
        const QChar c = name.at(0).toUpper();
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            return c.unicode();
        return std::nullopt;
    }
    if (name.size() <= 3 && name.at(0).toUpper() == QLatin1Char('F')) {
        bool ok = false;
        const int number = QStringView(name).mid(1).toInt(&ok);
        if (ok && number >= 1 && number <= 12 && name.at(1) != QLatin1Char('0'))
            return 0x70 + number - 1;
        return std::nullopt;
    }
    static const QHash<QString, int> names = {
        {QStringLiteral("BKSP"), 0x08},  {QStringLiteral("TAB"), 0x09},   {QStringLiteral("ESC"), 0x1B},
        {QStringLiteral("ENTER"), 0x0D}, {QStringLiteral("SPACE"), 0x20}, {QStringLiteral("PGUP"), 0x21},
        {QStringLiteral("PGDN"), 0x22},  {QStringLiteral("END"), 0x23},   {QStringLiteral("HOME"), 0x24},
        {QStringLiteral("LEFT"), 0x25},  {QStringLiteral("UP"), 0x26},    {QStringLiteral("RIGHT"), 0x27},
        {QStringLiteral("DOWN"), 0x28},  {QStringLiteral("INS"), 0x2D},   {QStringLiteral("DEL"), 0x2E},
    };
    const auto it = names.constFind(name.toUpper());
    return it == names.constEnd() ? std::nullopt : std::optional(*it);
}

} // namespace VirtualKeys
