#pragma once

#include "Variant.h"

namespace VBScript::Format {

enum class Style { Number, Currency, Percent };

// FormatNumber, FormatCurrency and FormatPercent with their optional
// arguments (digits after the decimal point, leading digit, parentheses for
// negatives, digit grouping; each Tristate), in the en-US conventions.
QString number(Variant *args, int count, Style style);

// `value` with exactly `decimals` digits after the point, rounded half away
// from zero on its 15 significant digits (as the formatting functions round).
QString fixed(double value, int decimals, bool &isZero);

} // namespace VBScript::Format
