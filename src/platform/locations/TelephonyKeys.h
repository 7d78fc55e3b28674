#pragma once

#include <QString>

namespace Locations {

// Where the telephony service keeps its data in the machine hive.
inline QString telephonyKeyPath()
{
    return QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Telephony");
}

inline QString locationsKeyPath()
{
    return telephonyKeyPath() + QStringLiteral("\\Locations");
}

// The key of one location below the Locations key: "Location<id>".
inline QString locationKeyName(quint32 id)
{
    return QStringLiteral("Location") + QString::number(id);
}

inline QString locationKeyPath(quint32 id)
{
    return locationsKeyPath() + QLatin1Char('\\') + locationKeyName(id);
}

} // namespace Locations
