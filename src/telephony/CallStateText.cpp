/*
 * Maps the call state numbers 0 to 6 to display texts, giving an empty string outside that range.
 */
#include "CallStateText.h"

#include <array>

QString CallStateText::forState(int state)
{
    static const std::array<const char *, 7> texts = {
        "Idle", "In Progress", "Connected", "Disconnected", "Offering", "On Hold", "Queued",
    };
    if (state < 0 || state >= int(texts.size()))
        return {};
    return QString::fromLatin1(texts[std::size_t(state)]);
}
