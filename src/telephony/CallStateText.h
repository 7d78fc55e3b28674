#pragma once

#include <QString>

// Display texts shared by the call display, the call record and the
// scripts.
namespace CallStateText {

// "Idle", "In Progress", "Connected", "Disconnected", "Offering",
// "On Hold", "Queued" for the call states 0 to 6; empty for anything else.
QString forState(int state);

inline QString inbound() { return QStringLiteral("Inbound"); }
inline QString outbound() { return QStringLiteral("Outbound"); }

} // namespace CallStateText
