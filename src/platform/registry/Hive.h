#pragma once

#include <QString>

namespace Registry {

// The two hives. CurrentUser is private to the user; LocalMachine holds what
// the telephony service owns (dialing locations, country list) and may be a
// file shared by an office (HALCYTE_MACHINE_HIVE).
enum class Hive { CurrentUser, LocalMachine };

// Where each hive lives: $XDG_CONFIG_HOME/qelmark/user.hive and
// $XDG_CONFIG_HOME/qelmark/machine.hive (~/.config when XDG_CONFIG_HOME is
// unset), or the file named by HALCYTE_MACHINE_HIVE for the machine hive.
// Read from the environment on every call.
QString hiveFilePath(Hive hive);

// "HKEY_CURRENT_USER", "HKCU", "HKEY_LOCAL_MACHINE", "HKLM" (any case) to a
// hive; answers false for anything else.
bool parseHiveName(const QString &name, Hive *hive);
QString hiveName(Hive hive);        // the full name, "HKEY_CURRENT_USER"
QString hiveShortName(Hive hive);   // "HKCU"

} // namespace Registry
