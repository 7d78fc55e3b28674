#include "DialNumberFilter.h"

namespace DialNumberFilter {

QString filter(const QString &text)
{
    static const QString Allowed = QStringLiteral(" !#$*,-;?@()+0123456789ABCDabcdWw");
    QString result;
    for (const QChar character : text.trimmed())
        if (Allowed.contains(character))
            result.append(character);
    return result;
}

} // namespace DialNumberFilter
