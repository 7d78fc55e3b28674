#pragma once

#include "Registry.h"

#include <QString>

#include <optional>

// A key named on the command line or in a .reg file: a hive name, full or
// short ("HKEY_CURRENT_USER", "HKCU"), then the path below it.
struct KeyPath
{
    Registry::Hive hive = Registry::Hive::CurrentUser;
    QString path;   // without the hive; empty for the hive's root

    // Empty for anything that does not start with a known hive.
    static std::optional<KeyPath> parse(const QString &text);

    QString fullName() const;    // "HKEY_CURRENT_USER\Software\..."
    KeyPath parent() const;      // the root is its own parent
    QString leafName() const;    // the last element; empty for the root
};
