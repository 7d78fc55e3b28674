/*
 * Implements the number-formatting functions. fixed() rounds in decimal text built from the
 * value's 15 significant digits, with no binary rounding. number() reads the optional Tristate
 * arguments and formats through fixed(). It then adds the locale's decimal and group characters,
 * the currency or percent sign, and a minus sign or parentheses.
 */
#include "Format.h"

#include "ScriptError.h"
#include "ScriptLocale.h"

#include <cmath>
#include <cstdio>

namespace VBScript::Format {

QString fixed(double value, int decimals, bool &isZero)
{
    char buf[64];
    // Fifteen significant digits, of the magnitude only; the sign is left to the caller.
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    // buf: d.dddddddddddddde[+-]XX
    QByteArray digits;
    digits.append(buf[0]);
    digits.append(buf + 2, 14);
    const int exp = std::atoi(std::strchr(buf, 'e') + 1);
    if (value == 0)
        digits = QByteArray(15, '0');
    // Digits before the point: exp + 1; keep that many plus `decimals`.
    const int keep = exp + 1 + decimals;
    QByteArray kept;
    if (keep > 0) {
        kept = digits.left(keep);
        while (kept.size() < keep)
            kept.append('0');
        if (keep < digits.size() && digits[keep] >= '5') {
            int i = int(kept.size()) - 1;
            // The carry runs through the trailing nines: "999" becomes "000" and then "1000".
            while (i >= 0 && kept[i] == '9') {
                kept[i] = '0';
                --i;
            }
            if (i >= 0)
                kept[i] = char(kept[i] + 1);
            else
                kept.prepend('1');
        }
    } else if (keep == 0 && digits[0] >= '5') {
        kept = "1";
    }
    // kept holds the value times 10^decimals as an integer.
    while (kept.size() < decimals + 1)
        kept.prepend('0');
    // Lets the caller drop the minus sign from a negative value that rounds to zero.
    isZero = kept.count('0') == kept.size();
    QString intPart = QString::fromLatin1(kept.left(kept.size() - decimals));
    QString frac = QString::fromLatin1(kept.right(decimals));
    return decimals > 0 ? intPart + u'.' + frac : intPart;
}

static int tristate(Variant *a, int n, int i, int fallback)
{
    if (i >= n || a[i].isMissing())
        return fallback;
    const int32_t v = toLong(a[i]);
    // -2 takes the fallback, as a left-out argument does; any other nonzero number means on.
    if (v == -2)
        return fallback;
    return v != 0 ? 1 : 0;
}

QString number(Variant *a, int n, Style style)
{
    if (a[0].isNull())
        throwError(Err::TypeMismatch);
    double value = toDouble(defaultValue(a[0]));
    if (style == Style::Percent)
        value *= 100;
    int decimals = 2;
    if (n > 1 && !a[1].isMissing()) {
        decimals = toLong(a[1]);
        // -1 asks for the default of two decimals.
        if (decimals == -1)
            decimals = 2;
        if (decimals < -1 || decimals > 255)
            throwError(Err::InvalidProcedureCall);
    }
    const bool leading = tristate(a, n, 2, 1);
    const bool parens = tristate(a, n, 3, style == Style::Currency ? 1 : 0);
    const bool group = tristate(a, n, 4, 1);
    bool isZero = false;
    QString s = fixed(value, decimals, isZero);
    const ScriptLocale &locale = ScriptLocale::current();
    const qsizetype point = s.indexOf(u'.');
    QString intPart = point < 0 ? s : s.left(point);
    const QString rest = point < 0 ? QString() : QChar(locale.decimal) + s.mid(point + 1);
    if (group) {
        // Inserts from the right every three digits: "1234567" becomes "1,234,567" with a comma as
        // group character.
        for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, QChar(locale.group));
    }
    // With the leading digit off, "0.50" is shown as ".50".
    if (!leading && intPart == QLatin1String("0") && !rest.isEmpty())
        intPart.clear();
    s = intPart + rest;
    if (style == Style::Currency)
        s.prepend(u'$');
    if (style == Style::Percent)
        s.append(u'%');
    // The sign goes outside the currency and percent signs: "-$1.00", or "($1.00)" with
    // parentheses on.
    if (value < 0 && !isZero)
        s = parens ? u'(' + s + u')' : u'-' + s;
    return s;
}

} // namespace VBScript::Format
