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

} // namespace Locations
