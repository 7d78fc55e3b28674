/*
 * Reduces text to dial-string characters, testing each character against one allowed set; filter
 * trims first and keepDialCharacters does not.
 */
#include "DialNumberFilter.h"

namespace DialNumberFilter {

QString keepDialCharacters(const QString &text)
{
    static const QString Allowed = QStringLiteral(" !#$*,-;?@()+0123456789ABCDabcdWw");
    QString result;
    for (const QChar character : text)
        if (Allowed.contains(character))
            result.append(character);
    return result;
}

QString filter(const QString &text)
{
    return keepDialCharacters(text.trimmed());
}

} // namespace DialNumberFilter
