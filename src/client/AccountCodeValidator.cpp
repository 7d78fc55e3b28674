/*
 * Filters account code text one character at a time, so the validator strips characters instead of
 * ever rejecting input.
 */
#include "AccountCodeValidator.h"

namespace {

bool isRefused(QChar c)
{
    // The test c.unicode() >= 127 refuses DEL and every character outside ASCII.
    return c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char(',') || c.unicode() >= 127;
}

} // namespace

AccountCodeValidator::AccountCodeValidator(QObject *parent)
    : QValidator(parent)
{
}

QString AccountCodeValidator::filter(const QString &text)
{
    QString code;
    for (const QChar c : text) {
        if (code.size() == MaxLength)
            break;
        if (!isRefused(c))
            code += c.toUpper();
    }
    return code;
}

QValidator::State AccountCodeValidator::validate(QString &input, int &pos) const
{
    // The cursor moves to the count of kept characters before it. For example, "a,b" then "c" with
    // pos 3 filters the prefix to "AB", so pos becomes 2.
    pos = int(filter(input.left(pos)).size());
    input = filter(input);
    pos = std::min(pos, int(input.size()));
    return Acceptable;
}

void AccountCodeValidator::fixup(QString &input) const
{
    input = filter(input);
}
