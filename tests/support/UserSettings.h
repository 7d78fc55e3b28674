#pragma once

#include "Registry.h"

// Removes every client setting from the test's own per-user hive, so a test
// starts as a user on a first run. Tests that include this link
// halcyte_registry.
inline void clearUserSettings()
{
    using namespace Registry;
    if (RegistryKey::exists(Hive::CurrentUser, QStringLiteral("Software\\Qelmark Systems")))
        RegistryKey::open(Hive::CurrentUser, QStringLiteral("Software"), Access::FullAccess)
            .deleteSubKey(QStringLiteral("Qelmark Systems"));
}
