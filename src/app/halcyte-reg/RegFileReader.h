#pragma once

#include "KeyPath.h"
#include "RegValue.h"

#include <QByteArray>
#include <QList>
#include <QString>

// One instruction of a .reg file, in file order.
struct RegFileEntry
{
    enum class Action {
        DeleteKey,     // [-KEY]: the key and its subtree go
        OpenKey,       // [KEY]: created if missing; later values belong to it
        SetValue,      // "NAME"=DATA or @=DATA
        DeleteValue,   // "NAME"=-
    };
    Action action = Action::OpenKey;
    KeyPath key;
    QString name;      // empty for the default value
    RegValue value;
    int line = 0;
};

// Parses the .reg text format of REGEDIT4 (ANSI, taken as UTF-8 when it is
// valid UTF-8) and of "Windows Registry Editor Version 5.00" (UTF-16LE with a
// byte-order mark, or UTF-8): key lines, "@" for the default value, \\ and \"
// escapes in strings, dword:, hex:, hex(1): hex(4): and hex(7): data with
// "\" line continuations, [-KEY] and "NAME"=- deletions, ";" comments.
// Types other than string, DWORD, multi-string and binary are refused.
class RegFileReader
{
public:
    // Throws ToolError naming the line of the first fault; nothing is
    // returned from a file with any fault.
    static QList<RegFileEntry> parse(const QByteArray &bytes);
};
