/*
 * Implements the script operators on Variant values: arithmetic, division, powers, concatenation,
 * the logical and bitwise operators, comparison and Is. Nearly every operator first runs both
 * sides through operand(), which resolves objects to their default value and rejects arrays and
 * errors, then returns Null if either side is Null. Arithmetic ranks each operand's type, combines
 * the ranks into a result rank, computes in int64_t or double, and narrows through fitInteger,
 * fitSingle or the overflow checks. Comparisons go through compare3, which yields -1, 0 or 1, or 2
 * for Null, and compare turns that into a Boolean.
 */
#include "Operators.h"

#include "Dispatch.h"
#include "ScriptError.h"

#include <cmath>
#include <limits>

namespace VBScript::Ops {

namespace {

// Ranks are ordered from narrowest to widest; fitInteger relies on RByte < RInt < RLong through
// its rank <= RInt test.
enum Rank { RByte = 1, RInt, RLong, RSingle, RDouble, RCurrency, RDate };

using T = Variant::Type;

// Resolves objects to their default value and rejects what arithmetic
// cannot use.
Variant operand(const Variant &v)
{
    if (v.type() == T::Object)
        return defaultValue(v);
    if (v.type() == T::Array || v.type() == T::Error)
        throwError(Err::TypeMismatch);
    return v;
}

Rank rankOf(const Variant &v)
{
    switch (v.type()) {
    case T::Byte: return RByte;
    case T::Long: return RLong;
    case T::Single: return RSingle;
    case T::Double:
    case T::String: return RDouble;
    case T::Currency: return RCurrency;
    case T::Date: return RDate;
    default: return RInt; // Empty, Boolean, Integer
    }
}

Rank resultRank(Rank a, Rank b)
{
    // The widest kind wins, with one exception: Single with Long becomes Double, while Single with
    // Byte or Integer stays Single.
    if (a == RDate || b == RDate)
        return RDate;
    if (a == RCurrency || b == RCurrency)
        return RCurrency;
    if (a == RDouble || b == RDouble)
        return RDouble;
    if (a == RSingle || b == RSingle)
        return (a == RLong || b == RLong) ? RDouble : RSingle;
    if (a == RLong || b == RLong)
        return RLong;
    if (a == RInt || b == RInt)
        return RInt;
    return RByte;
}

int64_t intValue(const Variant &v)
{
    switch (v.type()) {
    case T::Byte: return v.asByte();
    case T::Integer: return v.asInteger();
    case T::Long: return v.asLong();
    // Boolean True counts as -1. Empty falls to the default and counts as 0; this is only called
    // for integer ranks.
    case T::Boolean: return v.asBool() ? -1 : 0;
    default: return 0;
    }
}

// An integer result in the smallest type from `rank` upward that holds it.
Variant fitInteger(int64_t r, Rank rank)
{
    // Byte 200 + Byte 100 gives 300, which fails the Byte test and becomes Integer 300; Integer
    // 32767 + 1 becomes Long 32768; a result beyond the Long range becomes Double.
    if (rank == RByte && r >= 0 && r <= 255)
        return Variant::byte(uint8_t(r));
    if (rank <= RInt && r >= -32768 && r <= 32767)
        return Variant(int16_t(r));
    if (r >= INT32_MIN && r <= INT32_MAX)
        return Variant(int32_t(r));
    return Variant(double(r));
}

Variant checkedDouble(double d)
{
    if (!std::isfinite(d))
        throwError(Err::Overflow);
    return Variant(d);
}

Variant fitSingle(double d)
{
    if (!std::isfinite(d))
        throwError(Err::Overflow);
    // A finite result too large for float is returned as Double rather than rounded to infinity.
    if (std::fabs(d) <= double(std::numeric_limits<float>::max()))
        return Variant(float(d));
    return Variant(d);
}

Variant checkedDate(double d)
{
    // Both bounds are exclusive; a NaN also fails the test and raises Overflow.
    if (!(d > -657435.0 && d < 2958466.0))
        throwError(Err::Overflow);
    return Variant::date(d);
}

enum class Arith { Add, Sub, Mul };

Variant arith(Arith op, const Variant &x, const Variant &y)
{
    const Variant a = operand(x);
    const Variant b = operand(y);
    if (a.isNull() || b.isNull())
        return Variant::null();
    Rank rank = resultRank(rankOf(a), rankOf(b));
    // Date minus Date is a plain Double count of days, and Date times anything is Double, while
    // Date plus or minus a number stays a Date.
    if (op == Arith::Sub && a.type() == T::Date && b.type() == T::Date)
        rank = RDouble;
    if (op == Arith::Mul && rank == RDate)
        rank = RDouble;
    switch (rank) {
    case RByte:
    case RInt:
    case RLong: {
        // Operands of integer rank are at most 32 bits, so the sum, difference or product computed
        // in int64_t cannot overflow before fitInteger widens it.
        const int64_t l = intValue(a), r = intValue(b);
        const int64_t v = op == Arith::Add ? l + r : op == Arith::Sub ? l - r : l * r;
        return fitInteger(v, rank);
    }
    case RCurrency: {
        if (op != Arith::Mul) {
            // Currency addition and subtraction work on the scaled int64_t values with an explicit
            // overflow check; multiplication goes through double.
            const int64_t l = toCurrency(a), r = toCurrency(b);
            int64_t v;
            if (op == Arith::Add ? __builtin_add_overflow(l, r, &v) : __builtin_sub_overflow(l, r, &v))
                throwError(Err::Overflow);
            return Variant::currency(v);
        }
        return Variant::currencyFromDouble(toDouble(a) * toDouble(b));
    }
    default:
        break;
    }
    const double l = toDouble(a), r = toDouble(b);
    const double v = op == Arith::Add ? l + r : op == Arith::Sub ? l - r : l * r;
    if (rank == RSingle)
        return fitSingle(v);
    if (rank == RDate)
        return checkedDate(v);
    return checkedDouble(v);
}

// Integer operands of \ and Mod: rounded, typed Byte, Integer or Long.
int64_t roundedInt(const Variant &v)
{
    switch (v.type()) {
    case T::Byte:
    case T::Integer:
    case T::Long:
    case T::Boolean:
    case T::Empty: return intValue(v);
    default: break;
    }
    // Ties round to even, so 2.5 becomes 2 and 3.5 becomes 4; any result outside the Long range
    // raises Overflow.
    const double d = roundHalfEven(toDouble(v));
    if (!(d >= -2147483648.0 && d <= 2147483647.0))
        throwError(Err::Overflow);
    return int64_t(d);
}

Rank intRank(const Variant &a, const Variant &b)
{
    // Byte, Integer, Boolean and Empty count as small. Two Bytes give Byte, two small types give
    // Integer, and anything else, a Double included, gives Long.
    const auto small = [](const Variant &v) {
        return v.type() == T::Byte || v.type() == T::Integer || v.type() == T::Boolean || v.type() == T::Empty;
    };
    if (a.type() == T::Byte && b.type() == T::Byte)
        return RByte;
    if (small(a) && small(b))
        return RInt;
    return RLong;
}

int64_t bits(const Variant &v)
{
    switch (v.type()) {
    // The strings "True" and "False", trimmed and in any case, act as -1 and 0; any other string
    // must convert to a Long.
    case T::Boolean: return v.asBool() ? -1 : 0;
    case T::String: {
        const QString t = v.asString().trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return -1;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return 0;
        return toLong(v);
    }
    default: return toLong(v);
    }
}

enum class Logic { And, Or, Xor, Eqv, Imp };

Variant logic(Logic op, const Variant &x, const Variant &y)
{
    const Variant a = operand(x);
    const Variant b = operand(y);
    const bool an = a.isNull(), bn = b.isNull();
    if (an && bn)
        return Variant::null();
    // With exactly one Null side the result is known only when the other side decides it: 0 And
    // Null is 0, True Or Null is -1, and Null Imp x or x Imp Null is -1 for the listed value of x;
    // every other mix, including Xor and Eqv, gives Null.
    if (an || bn) {
        const Variant &other = an ? b : a;
        const int64_t o = bits(other);
        // A decided result takes the type of the non-Null side: Boolean stays Boolean, and numbers
        // narrow by fitInteger from that side's rank.
        const auto typed = [&](int64_t value) -> Variant {
            if (other.type() == T::Boolean)
                return Variant(value != 0);
            return fitInteger(value, other.type() == T::Byte ? RByte : other.type() == T::Long ? RLong : RInt);
        };
        switch (op) {
        case Logic::And:
            return o == 0 ? typed(0) : Variant::null();
        case Logic::Or:
            return o == -1 ? typed(-1) : Variant::null();
        case Logic::Imp:
            if (an) // Null Imp x
                return o == -1 ? typed(-1) : Variant::null();
            return o == 0 ? typed(-1) : Variant::null(); // x Imp Null
        default:
            return Variant::null();
        }
    }
    const int64_t l = bits(a), r = bits(b);
    int64_t v = 0;
    switch (op) {
    case Logic::And: v = l & r; break;
    case Logic::Or: v = l | r; break;
    case Logic::Xor: v = l ^ r; break;
    case Logic::Eqv: v = ~(l ^ r); break;
    case Logic::Imp: v = ~l | r; break;
    }
    // Only two Booleans give a Boolean; otherwise the bits are cut to the intRank type, so Eqv of
    // Byte 1 and Byte 1 gives ~0 cut to 255.
    if (a.type() == T::Boolean && b.type() == T::Boolean)
        return Variant(v != 0);
    const Rank rank = intRank(a, b);
    if (rank == RByte)
        return Variant::byte(uint8_t(v));
    if (rank == RInt)
        return Variant(int16_t(v));
    return Variant(int32_t(v));
}

} // namespace

Variant add(const Variant &x, const Variant &y)
{
    // Two strings concatenate, subject to the length limit; a string and a number instead add
    // numerically through arith.
    if (x.type() == T::String && y.type() == T::String) {
        checkStringLength(x.asString().size() + y.asString().size());
        return Variant(x.asString() + y.asString());
    }
    // The Long plus Long path skips the rank logic; an overflowing sum still widens to Double.
    if (x.type() == T::Long && y.type() == T::Long)
        return fitInteger(int64_t(x.asLong()) + y.asLong(), RLong);
    // Empty plus a string returns the string unchanged rather than converting it to a number.
    if (x.isEmpty() && y.type() == T::String)
        return y;
    if (y.isEmpty() && x.type() == T::String)
        return x;
    return arith(Arith::Add, x, y);
}

Variant subtract(const Variant &x, const Variant &y)
{
    return arith(Arith::Sub, x, y);
}

Variant multiply(const Variant &x, const Variant &y)
{
    return arith(Arith::Mul, x, y);
}

Variant divide(const Variant &x, const Variant &y)
{
    const Variant a = operand(x);
    const Variant b = operand(y);
    if (a.isNull() || b.isNull())
        return Variant::null();
    const double l = toDouble(a), r = toDouble(b);
    // 0 / 0 raises Overflow, while any other number divided by zero raises DivisionByZero.
    if (r == 0)
        throwError(l == 0 ? Err::Overflow : Err::DivisionByZero);
    const auto singleish = [](const Variant &v) {
        return v.type() == T::Single || v.type() == T::Byte || v.type() == T::Integer || v.type() == T::Boolean
            || v.type() == T::Empty;
    };
    // The result stays Single only when one side is Single and the other is Single, Byte, Integer,
    // Boolean or Empty; Single / Long gives Double.
    if ((a.type() == T::Single || b.type() == T::Single) && singleish(a) && singleish(b))
        return fitSingle(l / r);
    return checkedDouble(l / r);
}

namespace {

// \ and Mod: both operands rounded to whole numbers first.
template<typename Op>
Variant integerDivision(const Variant &x, const Variant &y, Op op)
{
    const Variant a = operand(x);
    const Variant b = operand(y);
    if (a.isNull() || b.isNull())
        return Variant::null();
    const int64_t l = roundedInt(a), r = roundedInt(b);
    if (r == 0)
        throwError(Err::DivisionByZero);
    return fitInteger(op(l, r), intRank(a, b));
}

} // namespace

Variant intDivide(const Variant &x, const Variant &y)
{
    return integerDivision(x, y, [](int64_t l, int64_t r) { return l / r; });
}

Variant modulo(const Variant &x, const Variant &y)
{
    return integerDivision(x, y, [](int64_t l, int64_t r) { return l % r; });
}

Variant power(const Variant &x, const Variant &y)
{
    const Variant a = operand(x);
    const Variant b = operand(y);
    if (a.isNull() || b.isNull())
        return Variant::null();
    const double l = toDouble(a), r = toDouble(b);
    // Zero to a negative power raises DivisionByZero, and a negative base with a fractional
    // exponent raises InvalidProcedureCall; every other result is a Double.
    if (l == 0 && r < 0)
        throwError(Err::DivisionByZero);
    if (l < 0 && r != std::trunc(r))
        throwError(Err::InvalidProcedureCall);
    return checkedDouble(std::pow(l, r));
}

Variant concat(const Variant &x, const Variant &y)
{
    const Variant a = operand(x);
    const Variant b = operand(y);
    if (a.isNull() && b.isNull())
        return Variant::null();
    // Null & Null is Null, but a single Null side acts as an empty string, so "a" & Null gives
    // "a".
    QString s = a.isNull() ? QString() : toString(a);
    if (!b.isNull()) {
        const QString t = toString(b);
        checkStringLength(s.size() + t.size());
        s += t;
    }
    return Variant(std::move(s));
}

Variant negate(const Variant &x)
{
    const Variant a = operand(x);
    switch (a.type()) {
    case T::Null: return a;
    case T::Empty: return Variant(int16_t(0));
    // Negating Empty, Boolean or Byte always yields Integer: True (-1) becomes 1, and Byte 5
    // becomes -5.
    case T::Boolean: return Variant(int16_t(a.asBool() ? 1 : 0));
    case T::Byte: return Variant(int16_t(-int(a.asByte())));
    // Integer -32768 negates to 32768, which fitInteger stores as Long; Long negation widens the
    // same way.
    case T::Integer: return fitInteger(-int64_t(a.asInteger()), RInt);
    case T::Long: return fitInteger(-int64_t(a.asLong()), RLong);
    case T::Single: return Variant(-a.asSingle());
    case T::Currency:
        // The most negative Currency has no positive counterpart in int64_t, so it raises
        // Overflow.
        if (a.asCurrency() == INT64_MIN)
            throwError(Err::Overflow);
        return Variant::currency(-a.asCurrency());
    case T::Date: return checkedDate(-a.asDate());
    default: return Variant(-toDouble(a));
    }
}

Variant logicalNot(const Variant &x)
{
    const Variant a = operand(x);
    switch (a.type()) {
    case T::Null: return a;
    case T::Boolean: return Variant(!a.asBool());
    // Not Empty is Integer -1, Not Byte stays a Byte, and strings other than "True" or "False" are
    // converted to a Long and complemented.
    case T::Empty: return Variant(int16_t(-1));
    case T::Byte: return Variant::byte(uint8_t(~a.asByte()));
    case T::Integer: return Variant(int16_t(~a.asInteger()));
    case T::String: {
        const QString t = a.asString().trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return Variant(false);
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return Variant(true);
        return Variant(int32_t(~toLong(a)));
    }
    default: return Variant(int32_t(~toLong(a)));
    }
}

Variant logicalAnd(const Variant &a, const Variant &b) { return logic(Logic::And, a, b); }
Variant logicalOr(const Variant &a, const Variant &b) { return logic(Logic::Or, a, b); }
Variant logicalXor(const Variant &a, const Variant &b) { return logic(Logic::Xor, a, b); }
Variant logicalEqv(const Variant &a, const Variant &b) { return logic(Logic::Eqv, a, b); }
Variant logicalImp(const Variant &a, const Variant &b) { return logic(Logic::Imp, a, b); }

static int sign(double d)
{
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}

int compare3(const Variant &x, const Variant &y, bool aConst, bool bConst, bool textCompare)
{
    const Variant a = operand(x);
    const Variant b = operand(y);
    // The value 2 stands for Null, which compare turns back into a Null result.
    if (a.isNull() || b.isNull())
        return 2;
    const bool as = a.isString(), bs = b.isString();
    const auto strings = [&](const QString &l, const QString &r) {
        const int c = l.compare(r, textCompare ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    };
    if (as && bs)
        return strings(a.asString(), b.asString());
    if (as || bs) {
        const Variant &s = as ? a : b;
        const Variant &n = as ? b : a;
        const bool nConst = as ? bConst : aConst;
        const bool sConst = as ? aConst : bConst;
        // Empty against a string compares as the empty string, so "" = Empty holds.
        if (n.isEmpty())
            return as ? strings(a.asString(), QString()) : strings(QString(), b.asString());
        // A number literal makes the string a number (also when both are
        // literals: "42" = 42); a string literal makes a variable number
        // a string.
        if (nConst) {
            const double d = toDouble(s); // Type mismatch when not numeric
            return as ? sign(d - toDouble(n)) : sign(toDouble(n) - d);
        }
        if (sConst && !nConst)
            return as ? strings(a.asString(), toString(n)) : strings(toString(n), b.asString());
        // With both sides variables, a number always sorts before a string, whatever its value.
        return as ? 1 : -1; // a number is less than a string
    }
    // Two Longs and two Currencies are compared exactly instead of through double, which cannot
    // hold every 64-bit Currency value.
    if (a.type() == T::Long && b.type() == T::Long)
        return a.asLong() < b.asLong() ? -1 : a.asLong() > b.asLong() ? 1 : 0;
    if (a.type() == T::Currency && b.type() == T::Currency)
        return a.asCurrency() < b.asCurrency() ? -1 : a.asCurrency() > b.asCurrency() ? 1 : 0;
    double l = toDouble(a), r = toDouble(b);
    // The non-Single side is rounded to float first, so Single 0.1 equals Currency 0.1; against a
    // Double both keep double precision.
    if (a.type() == T::Single || b.type() == T::Single) {
        // A Single compares with its own precision against a wider value.
        if (a.type() == T::Single && b.type() != T::Double)
            r = double(float(r));
        if (b.type() == T::Single && a.type() != T::Double)
            l = double(float(l));
    }
    return l < r ? -1 : l > r ? 1 : 0;
}

Variant compare(Cmp op, const Variant &a, const Variant &b, bool aConst, bool bConst)
{
    const int c = compare3(a, b, aConst, bConst);
    // A Null comparison gives Null for every operator, so both = Null and <> Null are Null.
    if (c == 2)
        return Variant::null();
    switch (op) {
    case Cmp::Eq: return Variant(c == 0);
    case Cmp::Ne: return Variant(c != 0);
    case Cmp::Lt: return Variant(c < 0);
    case Cmp::Le: return Variant(c <= 0);
    case Cmp::Gt: return Variant(c > 0);
    case Cmp::Ge: return Variant(c >= 0);
    }
    return Variant();
}

bool is(const Variant &a, const Variant &b)
{
    // Is requires objects on both sides, Nothing included, and compares identity, not default
    // values.
    if (!a.isObject() || !b.isObject())
        throwError(Err::ObjectRequired);
    return a.asObject() == b.asObject();
}

} // namespace VBScript::Ops
