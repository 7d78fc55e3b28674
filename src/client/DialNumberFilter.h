#pragma once

#include <QString>

namespace DialNumberFilter {

// The text trimmed and reduced to what a dial string may hold: blanks,
// digits, "!#$*,-;?@()+", the tone letters A to D and the wait letter W
// in either case. "Call 555-1234 now" becomes "Ca 555-1234 w".
QString filter(const QString &text);
// The same characters, without trimming: for a box the user is typing in.
QString keepDialCharacters(const QString &text);

} // namespace DialNumberFilter
