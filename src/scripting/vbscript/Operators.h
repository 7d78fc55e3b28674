#pragma once

#include "Variant.h"

namespace VBScript {

// The language's operators on Variants, with its typing rules: Null
// propagation, Empty as 0 or "", overflow promotion (Byte to Integer to
// Long to Double), Currency and Date results, and the errors VBScript
// raises.
namespace Ops {

Variant add(const Variant &a, const Variant &b);
Variant subtract(const Variant &a, const Variant &b);
Variant multiply(const Variant &a, const Variant &b);
Variant divide(const Variant &a, const Variant &b);
Variant intDivide(const Variant &a, const Variant &b);
Variant modulo(const Variant &a, const Variant &b);
Variant power(const Variant &a, const Variant &b);
Variant concat(const Variant &a, const Variant &b);
Variant negate(const Variant &a);
Variant logicalNot(const Variant &a);
Variant logicalAnd(const Variant &a, const Variant &b);
Variant logicalOr(const Variant &a, const Variant &b);
Variant logicalXor(const Variant &a, const Variant &b);
Variant logicalEqv(const Variant &a, const Variant &b);
Variant logicalImp(const Variant &a, const Variant &b);

enum class Cmp { Eq, Ne, Lt, Le, Gt, Ge };
// A comparison; the result is Boolean or Null. `aConst` and `bConst` tell
// whether an operand is a literal or a named constant: VBScript compares a
// string variable with a numeric constant as numbers, and a numeric variable
// with a string constant as strings, while two variables of those kinds
// compare as number < string.
Variant compare(Cmp op, const Variant &a, const Variant &b, bool aConst = false, bool bConst = false);
// Three-way comparison for Select Case and sorting: -1, 0, 1, or 2 when
// either side is Null. `textCompare` ignores letter case for strings.
int compare3(const Variant &a, const Variant &b, bool aConst = false, bool bConst = false, bool textCompare = false);

// `Is`: object identity; both sides must be objects.
bool is(const Variant &a, const Variant &b);

} // namespace Ops
} // namespace VBScript
