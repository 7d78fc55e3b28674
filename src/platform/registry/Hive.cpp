/*
 * Maps each hive to the file it is stored in, and converts hive names to and from the enum. The
 * machine hive uses the file named by HALCYTE_MACHINE_HIVE when that variable is set. Otherwise
 * both hives live in a qelmark folder under the XDG configuration home.
 */
#include "Hive.h"

#include <QDir>

namespace Registry {

namespace {

QString configHome()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG rules ignore a relative XDG_CONFIG_HOME.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QStringLiteral("/.config");
}

} // namespace

QString hiveFilePath(Hive hive)
{
    if (hive == Hive::LocalMachine) {
        const QString shared = qEnvironmentVariable("HALCYTE_MACHINE_HIVE");
        // An empty variable counts as unset, so the machine hive falls back to machine.hive in the
        // configuration folder.
        if (!shared.isEmpty())
            return shared;
    }
    // Any hive other than CurrentUser gets machine.hive.
    const QString fileName = hive == Hive::CurrentUser ? QStringLiteral("user.hive") : QStringLiteral("machine.hive");
    return configHome() + QStringLiteral("/qelmark/") + fileName;
}

bool parseHiveName(const QString &name, Hive *hive)
{
    // Comparison ignores case, so "hklm" and "Hkey_Local_Machine" both give LocalMachine; on
    // false, *hive is left as it was.
    const auto is = [&name](const char *candidate) {
        return name.compare(QLatin1StringView(candidate), Qt::CaseInsensitive) == 0;
    };
    if (is("HKEY_CURRENT_USER") || is("HKCU")) {
        *hive = Hive::CurrentUser;
        return true;
    }
    if (is("HKEY_LOCAL_MACHINE") || is("HKLM")) {
        *hive = Hive::LocalMachine;
        return true;
    }
    return false;
}

QString hiveName(Hive hive)
{
    return hive == Hive::CurrentUser ? QStringLiteral("HKEY_CURRENT_USER") : QStringLiteral("HKEY_LOCAL_MACHINE");
}

QString hiveShortName(Hive hive)
{
    return hive == Hive::CurrentUser ? QStringLiteral("HKCU") : QStringLiteral("HKLM");
}

} // namespace Registry
