// The built-in functions and constants of the language.

#include "DateTime.h"
#include "Format.h"
#include "Internal.h"
#include "ScriptLocale.h"

#include <QDateTime>
#include <QHash>

#include <cmath>
#include <limits>

namespace VBScript {

// GetRef below uses this to turn a global procedure into a Dispatch value.
Ref<Dispatch> makeProcRef(Interpreter &in, Procedure *p);

namespace {

using T = Variant::Type;

// True when argument i was not passed at all (i at or past the count n) or was passed as the
// Missing marker. Optional arguments are tested this way before a[i] is read.
bool missing(Variant *a, int n, int i)
{
    return i >= n || a[i].isMissing();
}

// Windows-1252's characters 0x80..0x9F, which Chr and Asc use.
const char16_t kCp1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D,
    0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A,
    0x0153, 0x009D, 0x017E, 0x0178,
};

// Reads the optional compare argument at index i. If it is absent the mode is 0, and a negative
// value raises InvalidProcedureCall. Values above 1 pass through here, and each caller decides
// whether to accept them.
int compareMode(Variant *a, int n, int i)
{
    if (missing(a, n, i))
        return 0;
    const int32_t m = toLong(a[i]);
    if (m < 0)
        throwError(Err::InvalidProcedureCall);
    return m;
}

// Mode 0 compares case-sensitively; every other accepted mode, 2 included, ignores case.
Qt::CaseSensitivity caseOf(int mode)
{
    return mode == 0 ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

QString str(const Variant &v)
{
    return toString(v);
}

// Shared check for lengths and counts: after toLong the value must be zero or more.
int32_t nonNegative(const Variant &v)
{
    const int32_t n = toLong(v);
    if (n < 0)
        throwError(Err::InvalidProcedureCall);
    return n;
}

// Builds a zero-based, one-dimensional array with one element per item, in order. An empty list
// gives a dimension count of 0, so UBound then reports -1.
Variant makeArray(QList<Variant> items)
{
    auto *a = new ArrayData(std::vector<int32_t>{int32_t(items.size())});
    for (qsizetype i = 0; i < items.size(); ++i)
        a->at(size_t(i)) = std::move(items[i]);
    return Variant::array(a);
}

// ---------------------------------------------------------- conversions

Variant fnCBool(Frame &, Variant *a, int) { return Variant(toBool(a[0])); }

Variant fnCByte(Frame &, Variant *a, int)
{
    if (a[0].type() == T::Boolean)
        return Variant::byte(a[0].asBool() ? 255 : 0); // True's bits
    const double d = roundHalfEven(toDouble(a[0]));
    if (!(d >= 0 && d <= 255))
        throwError(Err::Overflow);
    return Variant::byte(uint8_t(d));
}

Variant fnCCur(Frame &, Variant *a, int) { return Variant::currency(toCurrency(a[0])); }

Variant fnCDate(Frame &, Variant *a, int) { return Variant::date(toDate(a[0])); }

Variant fnCDbl(Frame &, Variant *a, int) { return Variant(toDouble(a[0])); }

Variant fnCInt(Frame &, Variant *a, int) { return Variant(toInteger(a[0])); }

Variant fnCLng(Frame &, Variant *a, int) { return Variant(toLong(a[0])); }

// The magnitude is checked against float's largest finite value before the narrowing cast, so 1e39
// raises Overflow rather than becoming infinity.
Variant fnCSng(Frame &, Variant *a, int)
{
    const double d = toDouble(a[0]);
    if (std::fabs(d) > double(std::numeric_limits<float>::max()))
        throwError(Err::Overflow);
    return Variant(float(d));
}

Variant fnCStr(Frame &, Variant *a, int) { return Variant(toString(a[0])); }

// Only the first character counts. Characters below 0x80, and those from 0xA0 to 0xFF, map to
// themselves. A character found in kCp1252 maps to 0x80 plus its index, so a match at index 3
// returns 0x83. Anything else becomes '?', which is 63.
Variant fnAsc(Frame &, Variant *a, int)
{
    if (a[0].isNull())
        throwError(Err::InvalidUseOfNull);
    const QString s = str(a[0]);
    if (s.isEmpty())
        throwError(Err::InvalidProcedureCall);
    const char16_t c = s[0].unicode();
    if (c < 0x80 || (c >= 0xA0 && c < 0x100))
        return Variant(int16_t(c));
    for (int i = 0; i < 32; ++i)
        if (kCp1252[i] == c)
            return Variant(int16_t(0x80 + i));
    return Variant(int16_t('?'));
}

// Returns the raw UTF-16 unit as a signed 16-bit Integer, so units from 0x8000 up come out
// negative: U+FFFF gives -1.
Variant fnAscW(Frame &, Variant *a, int)
{
    if (a[0].isNull())
        throwError(Err::InvalidUseOfNull);
    const QString s = str(a[0]);
    if (s.isEmpty())
        throwError(Err::InvalidProcedureCall);
    return Variant(int16_t(s[0].unicode()));
}

// The bytes of a string as the byte functions see them: its UTF-16 text,
// low byte first, and the byte after the characters if it has one.
QByteArray bytesOf(const Variant &v)
{
    const QString s = str(v);
    QByteArray b;
    b.reserve(s.size() * 2 + 1);
    for (QChar c : s) {
        b.append(char(c.unicode() & 0xFF));
        b.append(char(c.unicode() >> 8));
    }
    // The odd byte is stored apart from the characters and always comes after all of them.
    if (v.hasOddByte())
        b.append(char(v.oddByte()));
    return b;
}

// The inverse of bytesOf. Bytes are paired low-first into characters, and a leftover last byte
// becomes the odd byte, so a 5-byte array gives 2 characters plus one odd byte.
Variant fromBytes(const QByteArray &b)
{
    QString s(b.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i)
        s[i] = QChar(char16_t(uint8_t(b[2 * i]) | uint8_t(b[2 * i + 1]) << 8));
    if (b.size() % 2)
        return Variant::oddBytes(std::move(s), uint8_t(b.back()));
    return Variant(std::move(s));
}

// Returns the first byte, which for whole characters is the low byte of the first one. A value
// made by ChrB has no characters but one odd byte, and still yields that byte. A value with no
// bytes at all fails.
Variant fnAscB(Frame &, Variant *a, int)
{
    if (a[0].isNull())
        throwError(Err::InvalidUseOfNull);
    const QByteArray b = bytesOf(a[0]);
    if (b.isEmpty())
        throwError(Err::InvalidProcedureCall);
    return Variant::byte(uint8_t(b[0]));
}

// The reverse of Asc's table lookup. Codes 0x80..0x9F go through kCp1252, and every other code in
// 0..255 maps to the same code point.
Variant fnChr(Frame &, Variant *a, int)
{
    const int32_t c = toLong(a[0]);
    if (c < 0 || c > 255)
        throwError(Err::InvalidProcedureCall);
    if (c >= 0x80 && c < 0xA0)
        return Variant(QString(QChar(kCp1252[c - 0x80])));
    return Variant(QString(QChar(char16_t(c))));
}

// The result is an empty string plus one odd byte, the same form fromBytes builds for a single
// byte. Out-of-range codes raise Overflow here, whereas Chr raises InvalidProcedureCall.
Variant fnChrB(Frame &, Variant *a, int)
{
    const int32_t c = toLong(a[0]);
    if (c < 0 || c > 255)
        throwError(Err::Overflow);
    return Variant::oddBytes(QString(), uint8_t(c)); // a single byte
}

// Negative codes down to -32768 wrap by adding 65536, so ChrW(-1) gives U+FFFF, the reverse of
// AscW's signed result.
Variant fnChrW(Frame &, Variant *a, int)
{
    int32_t c = toLong(a[0]);
    if (c < -32768 || c > 65535)
        throwError(Err::InvalidProcedureCall);
    if (c < 0)
        c += 65536;
    return Variant(QString(QChar(char16_t(c))));
}

// Null passes through. Integer, Boolean, Byte and Empty are shown as 16 bits and every other type
// as 32, so Hex(-1) gives FFFF while Hex(CLng(-1)) gives FFFFFFFF.
Variant radix(const Variant &v, int base)
{
    if (v.isNull())
        return v;
    const Variant d = defaultValue(v);
    uint32_t bits;
    if (d.type() == T::Integer || d.type() == T::Boolean || d.type() == T::Byte || d.isEmpty())
        bits = uint16_t(toInteger(d));
    else
        bits = uint32_t(toLong(d));
    return Variant(QString::number(bits, base).toUpper());
}

Variant fnHex(Frame &, Variant *a, int) { return radix(a[0], 16); }
Variant fnOct(Frame &, Variant *a, int) { return radix(a[0], 8); }

// ---------------------------------------------------------------- math

Variant intOrFix(const Variant &v, bool floor)
{
    // Int floors and Fix truncates, which differ only for negatives: Int(-2.5) is -3 and Fix(-2.5)
    // is -2. Whole-number types come back as they are. Boolean becomes Integer -1 or 0, and Empty
    // becomes 0. Single, Currency and Date keep their type. Strings and other types become Double.
    // Currency is divided by 10000 before rounding and rebuilt through currencyFromDouble.
    const Variant d = defaultValue(v);
    switch (d.type()) {
    case T::Null: return d;
    case T::Empty: return Variant(int16_t(0));
    case T::Boolean: return Variant(int16_t(d.asBool() ? -1 : 0));
    case T::Byte:
    case T::Integer:
    case T::Long: return d;
    case T::Single: return Variant(float(floor ? std::floor(d.asSingle()) : std::trunc(d.asSingle())));
    case T::Currency: {
        const double x = double(d.asCurrency()) / 10000.0;
        return Variant::currencyFromDouble(floor ? std::floor(x) : std::trunc(x));
    }
    case T::Date: return Variant::date(floor ? std::floor(d.asDate()) : std::trunc(d.asDate()));
    default: {
        const double x = toDouble(d);
        return Variant(floor ? std::floor(x) : std::trunc(x));
    }
    }
}

Variant fnInt(Frame &, Variant *a, int) { return intOrFix(a[0], true); }
Variant fnFix(Frame &, Variant *a, int) { return intOrFix(a[0], false); }

// The argument's type is kept. Integer, Long and Currency are negated through Ops::negate rather
// than a plain minus. Boolean True gives 1, not -1.
Variant fnAbs(Frame &, Variant *a, int)
{
    const Variant d = defaultValue(a[0]);
    switch (d.type()) {
    case T::Null: return d;
    case T::Empty: return Variant(int16_t(0));
    case T::Boolean: return Variant(int16_t(d.asBool() ? 1 : 0));
    case T::Byte: return d;
    case T::Integer: return d.asInteger() < 0 ? Ops::negate(d) : d;
    case T::Long: return d.asLong() < 0 ? Ops::negate(d) : d;
    case T::Single: return Variant(std::fabs(d.asSingle()));
    case T::Currency: return d.asCurrency() < 0 ? Ops::negate(d) : d;
    case T::Date: return Variant::date(std::fabs(d.asDate()));
    default: return Variant(std::fabs(toDouble(d)));
    }
}

// Unlike Abs, a Null argument raises an error. The result is always an Integer: -1, 0 or 1.
Variant fnSgn(Frame &, Variant *a, int)
{
    if (a[0].isNull())
        throwError(Err::InvalidUseOfNull);
    const double d = toDouble(a[0]);
    return Variant(int16_t(d > 0 ? 1 : d < 0 ? -1 : 0));
}

// Shared by the one-argument math functions. Null passes through. positive rejects 0 and below
// (used by Log), and nonNeg rejects only negatives (used by Sqr). Any non-finite result, such as
// Exp(1000), becomes Overflow.
Variant math1(const Variant &v, double (*fn)(double), bool positive = false, bool nonNeg = false)
{
    if (v.isNull())
        return v;
    const double d = toDouble(v);
    if ((positive && d <= 0) || (nonNeg && d < 0))
        throwError(Err::InvalidProcedureCall);
    const double r = fn(d);
    if (!std::isfinite(r))
        throwError(Err::Overflow);
    return Variant(r);
}

Variant fnSqr(Frame &, Variant *a, int) { return math1(a[0], std::sqrt, false, true); }
Variant fnExp(Frame &, Variant *a, int) { return math1(a[0], std::exp); }
Variant fnLog(Frame &, Variant *a, int) { return math1(a[0], std::log, true); }
Variant fnSin(Frame &, Variant *a, int) { return math1(a[0], std::sin); }
Variant fnCos(Frame &, Variant *a, int) { return math1(a[0], std::cos); }
Variant fnTan(Frame &, Variant *a, int) { return math1(a[0], std::tan); }
Variant fnAtn(Frame &, Variant *a, int) { return math1(a[0], std::atan); }

// Whole-number types come back unchanged, and Empty gives 0. Other values are rounded half to even
// at the given number of decimals. Round(2.5) is 2, and Round(0.125, 2) scales to 12.5, rounds to
// 12 and returns 0.12. Past 15 digits the value comes back unrounded. Single, Currency and Date
// keep their type.
Variant fnRound(Frame &, Variant *a, int n)
{
    const Variant v = defaultValue(a[0]);
    if (v.isNull())
        return v;
    const int32_t digits = missing(a, n, 1) ? 0 : toLong(a[1]);
    if (digits < 0)
        throwError(Err::InvalidProcedureCall);
    switch (v.type()) {
    case T::Empty: return Variant(int16_t(0));
    case T::Boolean:
    case T::Byte:
    case T::Integer:
    case T::Long: return v;
    default: break;
    }
    const double d = toDouble(v);
    double r;
    if (digits == 0) {
        r = roundHalfEven(d);
    } else if (digits > 15) {
        r = d;
    } else {
        const double scale = std::pow(10.0, digits);
        r = roundHalfEven(d * scale) / scale;
    }
    switch (v.type()) {
    case T::Single: return Variant(float(r));
    case T::Currency: return Variant::currencyFromDouble(r);
    case T::Date: return Variant::date(r);
    default: return Variant(r);
    }
}

// A 24-bit linear congruential generator whose state lives in the interpreter. No argument, or a
// positive one, advances the state. Zero repeats the last result once one exists. A negative
// argument first reseeds from its float bit pattern, so the same negative number always gives the
// same value. Every result is state / 2^24, which lies in [0, 1).
Variant fnRnd(Frame &f, Variant *a, int n)
{
    Interpreter *in = f.interp;
    uint32_t seed = uint32_t(in->rndSeed);
    if (!missing(a, n, 0)) {
        const double d = toDouble(a[0]);
        if (d == 0 && in->haveLastRnd)
            return Variant(float(in->lastRnd));
        if (d < 0) {
            const float fl = float(d);
            uint32_t bits;
            std::memcpy(&bits, &fl, sizeof bits);
            seed = (bits + (bits >> 24)) & 0xFFFFFF;
        }
    }
    seed = (seed * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFF;
    in->rndSeed = seed;
    in->lastRnd = double(seed) / 16777216.0;
    in->haveLastRnd = true;
    return Variant(float(in->lastRnd));
}

// Without an argument the seed comes from seconds since midnight. Only the high 32 bits of the
// double are used: their two halves are XORed and placed in bits 8..23. The seed's low byte is
// kept, so Randomize never changes those 8 bits.
Variant fnRandomize(Frame &f, Variant *a, int n)
{
    double d;
    if (missing(a, n, 0)) {
        const QTime t = QTime::currentTime();
        d = t.msecsSinceStartOfDay() / 1000.0;
    } else {
        d = toDouble(a[0]);
    }
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    uint32_t hi = uint32_t(bits >> 32);
    hi = ((hi & 0xFFFF) ^ (hi >> 16)) << 8;
    // rndSeed is converted to uint32_t for the bit work and back to double for storage, as in Rnd.
    f.interp->rndSeed = double((uint32_t(f.interp->rndSeed) & 0xFF) | (hi & 0xFFFF00));
    return Variant();
}

// ------------------------------------------------------------- strings

Variant fnLen(Frame &, Variant *a, int)
{
    // Counts UTF-16 units, so a character outside the Basic Multilingual Plane counts as 2.
    if (a[0].isNull())
        return a[0];
    return Variant(int32_t(str(a[0]).size()));
}

// Two bytes per UTF-16 unit, plus one for a trailing odd byte, so LenB("ab") is 4.
Variant fnLenB(Frame &, Variant *a, int)
{
    if (a[0].isNull())
        return a[0];
    return Variant(int32_t(str(a[0]).size() * 2 + (a[0].hasOddByte() ? 1 : 0)));
}

// Lengths past the end are allowed, since QString::left then returns the whole string. A negative
// length raises InvalidProcedureCall.
Variant fnLeft(Frame &, Variant *a, int)
{
    if (a[0].isNull())
        return a[0];
    const int32_t len = nonNegative(a[1]);
    return Variant(str(a[0]).left(len));
}

Variant fnRight(Frame &, Variant *a, int)
{
    if (a[0].isNull())
        return a[0];
    const int32_t len = nonNegative(a[1]);
    return Variant(str(a[0]).right(len));
}

// The start is 1-based and must be at least 1. A start past the end gives an empty string. Without
// a length, the rest of the string is returned.
Variant fnMid(Frame &, Variant *a, int n)
{
    if (a[0].isNull())
        return a[0];
    const int32_t start = toLong(a[1]);
    if (start < 1)
        throwError(Err::InvalidProcedureCall);
    const QString s = str(a[0]);
    if (missing(a, n, 2))
        return Variant(s.mid(start - 1));
    const int32_t len = nonNegative(a[2]);
    return Variant(s.mid(start - 1, len));
}

// The B functions work on the bytes of the UTF-16 text; a byte count
// that splits a character leaves a string of an odd number of bytes.
Variant fnLeftB(Frame &, Variant *a, int)
{
    if (a[0].isNull())
        return a[0];
    const int32_t len = nonNegative(a[1]);
    // LeftB("ab", 3) takes the bytes 'a', 0, 'b' and gives "a" with 'b' as its odd byte.
    return fromBytes(bytesOf(a[0]).left(len));
}

Variant fnRightB(Frame &, Variant *a, int)
{
    if (a[0].isNull())
        return a[0];
    const int32_t len = nonNegative(a[1]);
    return fromBytes(bytesOf(a[0]).right(len));
}

// Byte offsets are 1-based, like Mid. An even offset shifts the pairing of bytes: MidB("ab", 2)
// re-pairs 0, 'b', 0 into character 0x6200 plus an odd zero byte.
Variant fnMidB(Frame &, Variant *a, int n)
{
    if (a[0].isNull())
        return a[0];
    const int32_t start = toLong(a[1]);
    if (start < 1)
        throwError(Err::InvalidProcedureCall);
    const QByteArray b = bytesOf(a[0]);
    if (missing(a, n, 2))
        return fromBytes(b.mid(start - 1));
    return fromBytes(b.mid(start - 1, nonNegative(a[2])));
}

Variant fnInStr(Frame &f, Variant *a, int n);

// Converts a byte start to a character start, searches by character, and maps the position back to
// the byte offset of that character's low byte. Byte start 3 becomes character 2, and a match at
// character 2 is reported as byte 3. The start in a[0] is overwritten in place before fnInStr
// reads it.
Variant fnInStrB(Frame &f, Variant *a, int n)
{
    if (n >= 3 && !a[0].isNull())
        a[0] = Variant(int32_t((toLong(a[0]) - 1) / 2 + 1));
    const Variant r = fnInStr(f, a, n);
    // No match (0) and Null pass through unconverted.
    if (r.isNull() || toLong(r) == 0)
        return r;
    return Variant(int32_t((toLong(r) - 1) * 2 + 1));
}

Variant fnLCase(Frame &, Variant *a, int)
{
    if (a[0].isNull())
        return a[0];
    return Variant(str(a[0]).toLower());
}

Variant fnUCase(Frame &, Variant *a, int)
{
    if (a[0].isNull())
        return a[0];
    return Variant(str(a[0]).toUpper());
}

// Strips only U+0020; tabs and line breaks stay.
QString trimSpaces(const QString &s, bool left, bool right)
{
    qsizetype b = 0, e = s.size();
    if (left)
        while (b < e && s[b] == u' ')
            ++b;
    if (right)
        while (e > b && s[e - 1] == u' ')
            --e;
    return s.mid(b, e - b);
}

Variant fnTrim(Frame &, Variant *a, int) { return a[0].isNull() ? a[0] : Variant(trimSpaces(str(a[0]), true, true)); }
Variant fnLTrim(Frame &, Variant *a, int) { return a[0].isNull() ? a[0] : Variant(trimSpaces(str(a[0]), true, false)); }
Variant fnRTrim(Frame &, Variant *a, int) { return a[0].isNull() ? a[0] : Variant(trimSpaces(str(a[0]), false, true)); }

Variant fnSpace(Frame &, Variant *a, int)
{
    const int32_t n = nonNegative(a[0]);
    checkStringLength(n);
    return Variant(QString(n, u' '));
}

// Null in either argument gives Null before any other check. A string argument contributes its
// first character, and an empty string fails. A number contributes its low 8 bits as a character
// code, so String(3, 321) gives "AAA".
Variant fnString(Frame &, Variant *a, int)
{
    if (a[0].isNull() || a[1].isNull())
        return Variant::null();
    const int32_t n = nonNegative(a[0]);
    checkStringLength(n);
    QChar c;
    if (a[1].isString()) {
        if (a[1].asString().isEmpty())
            throwError(Err::InvalidProcedureCall);
        c = a[1].asString()[0];
    } else {
        c = QChar(char16_t(toLong(a[1]) & 0xFF));
    }
    return Variant(QString(n, c));
}

// Null raises an error here rather than passing through as it does in LCase or Len.
Variant fnStrReverse(Frame &, Variant *a, int)
{
    if (a[0].isNull())
        throwError(Err::InvalidUseOfNull);
    QString s = str(a[0]);
    std::reverse(s.begin(), s.end());
    return Variant(s);
}

// With three or more arguments, the first is the 1-based start, the strings move to a[1] and a[2],
// and the compare mode follows them. With two arguments the search starts at 1 and the mode is
// absent, so it counts as 0. Only modes 0 and 1 are accepted.
Variant fnInStr(Frame &, Variant *a, int n)
{
    int32_t start = 1;
    int base = 0;
    if (n >= 3) {
        if (a[0].isNull())
            throwError(Err::InvalidUseOfNull);
        start = toLong(a[0]);
        if (start < 1)
            throwError(Err::InvalidProcedureCall);
        base = 1;
    }
    const int mode = compareMode(a, n, base + 2);
    if (mode > 1)
        throwError(Err::InvalidProcedureCall);
    // A Null start raises an error, but Null strings give Null.
    if (a[base].isNull() || a[base + 1].isNull())
        return Variant::null();
    const QString s1 = str(a[base]), s2 = str(a[base + 1]);
    // An empty searched string, or a start past its end, gives 0. An empty search string matches
    // at the start, so InStr(3, "abcd", "") is 3. indexOf's -1 for no match becomes 0 after adding
    // 1.
    if (s1.isEmpty() || start > s1.size())
        return Variant(int32_t(0));
    if (s2.isEmpty())
        return Variant(int32_t(start));
    return Variant(int32_t(s1.indexOf(s2, start - 1, caseOf(mode)) + 1));
}

// Arguments are the string, the search text, the start and the compare mode. A start of -1, or no
// start, means the last character. A match must end at or before the start. from is the latest
// 0-based position where such a match can begin: InStrRev("abcabc", "bc", 4) searches backward
// from 2 and returns 2.
Variant fnInStrRev(Frame &, Variant *a, int n)
{
    if (a[0].isNull() || a[1].isNull())
        return Variant::null();
    int32_t start = missing(a, n, 2) ? -1 : toLong(a[2]);
    if (start == 0 || start < -1)
        throwError(Err::InvalidProcedureCall);
    const int mode = compareMode(a, n, 3);
    const QString s1 = str(a[0]), s2 = str(a[1]);
    if (start == -1)
        start = int32_t(s1.size());
    // A start past the end gives 0, and an empty search text returns the start itself.
    if (start > s1.size())
        return Variant(int32_t(0));
    if (s2.isEmpty())
        return Variant(start);
    const qsizetype from = start - s2.size();
    if (from < 0)
        return Variant(int32_t(0));
    return Variant(int32_t(s1.lastIndexOf(s2, from, caseOf(mode)) + 1));
}

// QString::compare works on UTF-16 values rather than locale collation, and folds case for modes
// of 1 or more. Any sign it returns becomes -1, 0 or 1.
Variant fnStrComp(Frame &, Variant *a, int n)
{
    if (a[0].isNull() || a[1].isNull())
        return Variant::null();
    const int mode = compareMode(a, n, 2);
    const int c = str(a[0]).compare(str(a[1]), caseOf(mode));
    return Variant(int16_t(c < 0 ? -1 : c > 0 ? 1 : 0));
}

// The result begins at the start position, and the characters before it are dropped.
// Replace("abcabc", "a", "x", 3) returns "cxbc". A count of -1 replaces every match. Matches never
// overlap, because the scan resumes just after each replaced one.
Variant fnReplace(Frame &, Variant *a, int n)
{
    if (a[0].isNull() || a[1].isNull() || a[2].isNull())
        throwError(Err::InvalidUseOfNull);
    const int32_t start = missing(a, n, 3) ? 1 : toLong(a[3]);
    const int32_t count = missing(a, n, 4) ? -1 : toLong(a[4]);
    if (start < 1 || count < -1)
        throwError(Err::InvalidProcedureCall);
    const int mode = compareMode(a, n, 5);
    const QString s = str(a[0]).mid(start - 1);
    const QString find = str(a[1]), with = str(a[2]);
    // An empty search string, or a count of 0, returns the tail unchanged.
    if (find.isEmpty() || count == 0)
        return Variant(s);
    QString out;
    qsizetype pos = 0;
    int done = 0;
    while (count < 0 || done < count) {
        const qsizetype at = s.indexOf(find, pos, caseOf(mode));
        if (at < 0)
            break;
        out += QStringView(s).mid(pos, at - pos);
        out += with;
        checkStringLength(out.size());
        pos = at + find.size();
        ++done;
    }
    out += QStringView(s).mid(pos);
    return Variant(out);
}

// The default delimiter is one space. The loop stops after count - 1 cuts, and the rest,
// delimiters included, becomes the last part: Split("a,b,c", ",", 2) gives "a" and "b,c". An empty
// string or a count of 0 gives an empty array. An empty delimiter gives the whole string as a
// single element. Adjacent delimiters produce empty parts.
Variant fnSplit(Frame &, Variant *a, int n)
{
    if (a[0].isNull())
        throwError(Err::InvalidUseOfNull);
    const QString s = str(a[0]);
    const QString delim = missing(a, n, 1) ? QStringLiteral(" ") : str(a[1]);
    const int32_t count = missing(a, n, 2) ? -1 : toLong(a[2]);
    if (count < -1)
        throwError(Err::InvalidProcedureCall);
    const int mode = compareMode(a, n, 3);
    QList<Variant> parts;
    if (s.isEmpty() || count == 0)
        return makeArray(parts);
    if (delim.isEmpty()) {
        parts.append(Variant(s));
        return makeArray(parts);
    }
    qsizetype pos = 0;
    while (count < 0 || parts.size() < count - 1) {
        const qsizetype at = s.indexOf(delim, pos, caseOf(mode));
        if (at < 0)
            break;
        parts.append(Variant(s.mid(pos, at - pos)));
        pos = at + delim.size();
    }
    parts.append(Variant(s.mid(pos)));
    return makeArray(parts);
}

// Only one-dimensional arrays are accepted. A Null element adds no text but still gets its
// delimiters, so a Null in the middle leaves two delimiters side by side.
Variant fnJoin(Frame &, Variant *a, int n)
{
    if (!a[0].isArray())
        throwError(Err::TypeMismatch);
    const ArrayData *arr = a[0].asArray();
    if (arr->dimensions() != 1)
        throwError(Err::SubscriptOutOfRange);
    const QString delim = missing(a, n, 1) ? QStringLiteral(" ") : str(a[1]);
    QString out;
    for (size_t i = 0; i < arr->size(); ++i) {
        if (i)
            out += delim;
        if (!arr->at(i).isNull())
            out += str(arr->at(i));
    }
    return Variant(out);
}

// Keeps, in order, the elements whose text contains value, or with include False those that do
// not. Kept elements come back as strings, and Null ones become empty strings.
Variant fnFilter(Frame &, Variant *a, int n)
{
    if (!a[0].isArray() || a[0].asArray()->dimensions() != 1)
        throwError(Err::TypeMismatch);
    if (a[1].isNull())
        throwError(Err::InvalidUseOfNull);
    const QString value = str(a[1]);
    const bool include = missing(a, n, 2) ? true : toBool(a[2]);
    const int mode = compareMode(a, n, 3);
    QList<Variant> out;
    const ArrayData *arr = a[0].asArray();
    for (size_t i = 0; i < arr->size(); ++i) {
        const QString s = arr->at(i).isNull() ? QString() : str(arr->at(i));
        if (s.contains(value, caseOf(mode)) == include)
            out.append(Variant(s));
    }
    return makeArray(out);
}

// Letters, digits and @*_+-./ pass through unchanged. Other units below 256 become %XX, and the
// rest become %uXXXX, both in upper-case hex. A space gives %20 and U+0100 gives %u0100.
Variant fnEscape(Frame &, Variant *a, int)
{
    if (a[0].isNull())
        throwError(Err::InvalidUseOfNull);
    const QString s = str(a[0]);
    QString out;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '@' || u == '*'
            || u == '_' || u == '+' || u == '-' || u == '.' || u == '/')
            out += c;
        else if (u < 256)
            out += u'%' + QStringLiteral("%1").arg(u, 2, 16, QLatin1Char('0')).toUpper();
        else
            out += QStringLiteral("%u") + QStringLiteral("%1").arg(u, 4, 16, QLatin1Char('0')).toUpper();
    }
    return Variant(out);
}

// Tries %uXXXX first, which needs all six characters from the percent sign onward, and then %XX. A
// percent sign without valid hex after it is copied literally, and the scan goes on at the next
// character.
Variant fnUnescape(Frame &, Variant *a, int)
{
    if (a[0].isNull())
        throwError(Err::InvalidUseOfNull);
    const QString s = str(a[0]);
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'%') {
            bool ok = false;
            if (i + 5 < s.size() + 0 && (s[i + 1] == u'u' || s[i + 1] == u'U')) {
                const uint v = s.mid(i + 2, 4).toUInt(&ok, 16);
                if (ok && s.mid(i + 2, 4).size() == 4) {
                    out += QChar(char16_t(v));
                    i += 5;
                    continue;
                }
            }
            if (i + 2 < s.size() + 0) {
                const uint v = s.mid(i + 1, 2).toUInt(&ok, 16);
                if (ok) {
                    out += QChar(char16_t(v));
                    i += 2;
                    continue;
                }
            }
        }
        out += s[i];
    }
    return Variant(out);
}

// -------------------------------------------------------------- types

Variant fnIsArray(Frame &, Variant *a, int) { return Variant(a[0].isArray()); }
Variant fnIsEmpty(Frame &, Variant *a, int) { return Variant(a[0].isEmpty()); }
Variant fnIsNull(Frame &, Variant *a, int) { return Variant(a[0].isNull()); }
Variant fnIsObject(Frame &, Variant *a, int) { return Variant(a[0].isObject()); }

// Empty counts as numeric, and a string does when parseNumber accepts it. Date, Null and every
// type not listed do not. An object is not asked for its default value here.
Variant fnIsNumeric(Frame &, Variant *a, int)
{
    const Variant &v = a[0];
    switch (v.type()) {
    case T::Empty:
    case T::Boolean:
    case T::Byte:
    case T::Integer:
    case T::Long:
    case T::Single:
    case T::Double:
    case T::Currency: return Variant(true);
    case T::String: {
        double d;
        return Variant(parseNumber(v.asString(), d));
    }
    default: return Variant(false);
    }
}

// Only Date values, and strings that DateTime::parse accepts under the current script locale,
// count as dates.
Variant fnIsDate(Frame &, Variant *a, int)
{
    if (a[0].type() == T::Date)
        return Variant(true);
    if (a[0].isString()) {
        double d;
        return Variant(DateTime::parse(a[0].asString(), d, ScriptLocale::current()));
    }
    return Variant(false);
}

Variant fnTypeName(Frame &, Variant *a, int) { return Variant(a[0].typeName()); }
Variant fnVarType(Frame &, Variant *a, int)
{
    // An object with a default property answers for the property's value.
    if (a[0].isObject() && !a[0].isNothing()) {
        // Any script error while reading the default value is swallowed, and the object's own type
        // is reported instead.
        try {
            const Variant v = defaultValue(a[0]);
            if (!v.isObject())
                return Variant(int16_t(v.varType()));
        } catch (const ScriptError &) {
        }
    }
    return Variant(int16_t(a[0].varType()));
}

// ------------------------------------------------------------- arrays

Variant fnArray(Frame &, Variant *a, int n)
{
    // Each argument is copied, so Array() with no arguments gives an empty array whose UBound is
    // -1.
    QList<Variant> items;
    for (int i = 0; i < n; ++i)
        items.append(a[i]);
    return makeArray(items);
}

// Arrays built here are zero-based. LBound is 0 for any dimension, and UBound is that dimension's
// count minus 1. The dimension argument is 1-based and must name an existing dimension.
Variant bound(Variant *a, int n, bool upper)
{
    if (!a[0].isArray())
        throwError(Err::TypeMismatch);
    const ArrayData *arr = a[0].asArray();
    const int32_t dim = missing(a, n, 1) ? 1 : toLong(a[1]);
    if (dim < 1 || dim > arr->dimensions())
        throwError(Err::SubscriptOutOfRange);
    return Variant(int32_t(upper ? arr->count(dim - 1) - 1 : 0));
}

Variant fnLBound(Frame &, Variant *a, int n) { return bound(a, n, false); }
Variant fnUBound(Frame &, Variant *a, int n) { return bound(a, n, true); }

// -------------------------------------------------------------- dates

double dateArg(const Variant &v)
{
    return toDate(v);
}

// Picks one field of DateTime::Parts through a member pointer, so Year through Second each need
// one line. Null passes through.
Variant datePart(const Variant &v, int DateTime::Parts::*field)
{
    if (v.isNull())
        return v;
    const DateTime::Parts p = DateTime::split(dateArg(v));
    return Variant(int16_t(p.*field));
}

Variant fnYear(Frame &, Variant *a, int) { return datePart(a[0], &DateTime::Parts::year); }
Variant fnMonth(Frame &, Variant *a, int) { return datePart(a[0], &DateTime::Parts::month); }
Variant fnDay(Frame &, Variant *a, int) { return datePart(a[0], &DateTime::Parts::day); }
Variant fnHour(Frame &, Variant *a, int) { return datePart(a[0], &DateTime::Parts::hour); }
Variant fnMinute(Frame &, Variant *a, int) { return datePart(a[0], &DateTime::Parts::minute); }
Variant fnSecond(Frame &, Variant *a, int) { return datePart(a[0], &DateTime::Parts::second); }

// The optional first-day-of-week argument. If it is absent or 0 the first day is 1, and anything
// outside 0..7 fails.
int firstDay(Variant *a, int n, int i)
{
    if (missing(a, n, i))
        return 1;
    const int32_t d = toLong(a[i]);
    if (d < 0 || d > 7)
        throwError(Err::InvalidProcedureCall);
    return d == 0 ? 1 : d;
}

// Rotates the weekday so that the first day gives 1. With fd 2, a weekday of 2 returns 1 and a
// weekday of 1 returns 7.
Variant fnWeekday(Frame &, Variant *a, int n)
{
    if (a[0].isNull())
        return a[0];
    const int fd = firstDay(a, n, 1);
    const int wd = DateTime::split(dateArg(a[0])).weekday;
    return Variant(int16_t((wd - fd + 7) % 7 + 1));
}

Variant fnNow(Frame &, Variant *, int) { return Variant::date(DateTime::now()); }
// Date keeps the day part of now through floor; Time keeps only the fraction.
Variant fnDate(Frame &, Variant *, int) { return Variant::date(std::floor(DateTime::now())); }
Variant fnTime(Frame &, Variant *, int)
{
    const double d = DateTime::now();
    return Variant::date(d - std::floor(d));
}

// Seconds since midnight with millisecond resolution, as a Single, so the value starts again from
// 0 at midnight.
Variant fnTimer(Frame &, Variant *, int)
{
    return Variant(float(QTime::currentTime().msecsSinceStartOfDay() / 1000.0));
}

// Years 0..29 become 2000..2029, and 30..99 become 1930..1999. Every other year, negatives and
// three-digit years included, stays as given.
int fullYear(int32_t y)
{
    if (y >= 0 && y < 30)
        return y + 2000;
    if (y >= 30 && y < 100)
        return y + 1900;
    return y;
}

// Out-of-range months and days are left to DateTime::fromDate. When it reports failure, the call
// raises InvalidProcedureCall.
Variant fnDateSerial(Frame &, Variant *a, int)
{
    if (a[0].isNull() || a[1].isNull() || a[2].isNull())
        throwError(Err::InvalidUseOfNull);
    double d;
    if (!DateTime::fromDate(fullYear(toLong(a[0])), toLong(a[1]), toLong(a[2]), d))
        throwError(Err::InvalidProcedureCall);
    return Variant::date(d);
}

// Everything is summed in seconds first, so parts that overflow carry into the next unit.
// TimeSerial(25, 0, 0) is 90000 seconds: day 1 plus a fraction of 1/24. floor puts a negative
// total on the previous day with a positive fraction before combine builds the date.
Variant fnTimeSerial(Frame &, Variant *a, int)
{
    if (a[0].isNull() || a[1].isNull() || a[2].isNull())
        throwError(Err::InvalidUseOfNull);
    const double secs = double(toLong(a[0])) * 3600 + double(toLong(a[1])) * 60 + double(toLong(a[2]));
    const double days = std::floor(secs / 86400.0);
    const double frac = (secs - days * 86400.0) / 86400.0;
    return Variant::date(DateTime::combine(days, frac));
}

Variant fnDateValue(Frame &, Variant *a, int)
{
    if (a[0].isNull())
        throwError(Err::InvalidUseOfNull);
    // trunc rather than floor, so a negative date keeps its day number; its time is held in the
    // fraction's magnitude.
    return Variant::date(std::trunc(dateArg(a[0])));
}

Variant fnTimeValue(Frame &, Variant *a, int)
{
    if (a[0].isNull())
        throwError(Err::InvalidUseOfNull);
    const double d = dateArg(a[0]);
    // Same split as DateValue: the absolute fraction left after truncation is the time.
    return Variant::date(std::fabs(d - std::trunc(d)));
}

Variant fnMonthName(Frame &, Variant *a, int n)
{
    const int32_t m = toLong(a[0]);
    if (m < 1 || m > 12)
        throwError(Err::InvalidProcedureCall);
    // Only months 1..12 are accepted. The second argument is passed on as a bool, and is False
    // when absent.
    return Variant(DateTime::monthName(m, !missing(a, n, 1) && toBool(a[1])));
}

// Turns a position in a week that starts on fd back into an absolute weekday. With fd 2, position
// 1 gives (0 + 1) % 7 + 1 = 2 and position 7 gives (6 + 1) % 7 + 1 = 1. The first-day argument
// here is the third, at index 2.
Variant fnWeekdayName(Frame &, Variant *a, int n)
{
    const int32_t w = toLong(a[0]);
    if (w < 1 || w > 7)
        throwError(Err::InvalidProcedureCall);
    const int fd = firstDay(a, n, 2);
    return Variant(DateTime::weekdayName((w - 1 + fd - 1) % 7 + 1, !missing(a, n, 1) && toBool(a[1])));
}

// The intervals named by the strings that DateAdd, DateDiff and DatePart take as their first
// argument.
enum class Interval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second };

// A case-insensitive lookup, and an unknown string raises InvalidProcedureCall. Callers resolve
// the interval before testing for Null dates, so a bad interval fails even when the dates are
// Null.
Interval interval(const Variant &v)
{
    const QString s = str(v).toLower();
    static const NameMap<Interval> names = {
        {QStringLiteral("yyyy"), Interval::Year}, {QStringLiteral("q"), Interval::Quarter},
        {QStringLiteral("m"), Interval::Month}, {QStringLiteral("y"), Interval::DayOfYear},
        {QStringLiteral("d"), Interval::Day}, {QStringLiteral("w"), Interval::Weekday},
        {QStringLiteral("ww"), Interval::Week}, {QStringLiteral("h"), Interval::Hour},
        {QStringLiteral("n"), Interval::Minute}, {QStringLiteral("s"), Interval::Second},
    };
    const auto it = names.find(s);
    if (it == names.end())
        throwError(Err::InvalidProcedureCall);
    return it->second;
}

// The time part as a non-negative fraction, for negative dates too: -1.25 gives 0.25.
double timeOfDay(double d)
{
    return std::fabs(d - std::trunc(d));
}

Variant fnDateAdd(Frame &, Variant *a, int)
{
    const Interval iv = interval(a[0]);
    if (a[1].isNull() || a[2].isNull())
        return Variant::null();
    // DateAdd("d", 1.5, x) adds 2 days, and 2.5 also adds 2.
    const double number = roundHalfEven(toDouble(a[1])); // whole intervals only
    const double d = dateArg(a[2]);
    double result;
    switch (iv) {
    case Interval::Year:
    case Interval::Quarter:
    // Does the arithmetic on year and month, then clamps the day to the new month's length. Adding
    // one month to January 31 gives February 29 in a leap year and February 28 otherwise. The time
    // of day carries over unchanged.
    case Interval::Month: {
        const int months = int(number) * (iv == Interval::Year ? 12 : iv == Interval::Quarter ? 3 : 1);
        const DateTime::Parts p = DateTime::split(d);
        int y = p.year, m = p.month - 1 + months;
        // Floor division for negative month offsets: m = -1, one month before January, moves to
        // year y - 1 and month 12.
        y += m >= 0 ? m / 12 : (m - 11) / 12;
        m = ((m % 12) + 12) % 12 + 1;
        static const int daysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        int maxDay = daysIn[m - 1];
        if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0))
            maxDay = 29;
        double day;
        if (!DateTime::fromDate(y, m, std::min(p.day, maxDay), day))
            throwError(Err::InvalidProcedureCall);
        result = DateTime::combine(day, timeOfDay(d));
        break;
    }
    // Day of year, day and weekday all add plain whole days.
    case Interval::DayOfYear:
    case Interval::Day:
    case Interval::Weekday:
        result = d + number;
        break;
    case Interval::Week:
        result = d + number * 7;
        break;
    default: {
        const double secs = number * (iv == Interval::Hour ? 3600 : iv == Interval::Minute ? 60 : 1);
        // Work on a linear time scale: OLE dates before 1899 run backwards
        // within their day.
        const double linear = std::floor(d) + (d < 0 ? timeOfDay(d) : d - std::floor(d));
        // For d = -1.25, linear is -2 + 0.25 = -1.75. Adding 6 hours gives -1.5, and combine
        // rebuilds the date from day -2 and fraction 0.5.
        const double shifted = linear + secs / 86400.0;
        const double day = std::floor(shifted);
        result = DateTime::combine(day, shifted - day);
        break;
    }
    }
    // A result outside this open range of date serials raises InvalidProcedureCall.
    if (!(result > -657435.0 && result < 2958466.0))
        throwError(Err::InvalidProcedureCall);
    return Variant::date(result);
}

// Days since the epoch and seconds since the epoch on a linear scale.
double linearSeconds(double d)
{
    const DateTime::Parts p = DateTime::split(d);
    double day;
    // Rebuilding the day serial from year, month and day gives a count that runs forward even
    // before the epoch, so the time can be added as positive seconds.
    DateTime::fromDate(p.year, p.month, p.day, day);
    return day * 86400.0 + p.hour * 3600.0 + p.minute * 60.0 + p.second;
}

// Floors instead of truncating, so half a day before the epoch falls in day -1 and boundary counts
// stay consistent across zero.
int64_t floorDiv(double a, double unit)
{
    return int64_t(std::floor(a / unit));
}

// Year, quarter and month count calendar boundaries crossed, using the split fields, so December
// 31 to January 1 is one year. Day, hour and minute count boundaries crossed on the linear second
// scale. Seconds are subtracted directly and truncated toward zero. The result is the second date
// minus the first, narrowed to Long.
Variant fnDateDiff(Frame &, Variant *a, int n)
{
    const Interval iv = interval(a[0]);
    if (a[1].isNull() || a[2].isNull())
        return Variant::null();
    const double d1 = dateArg(a[1]), d2 = dateArg(a[2]);
    const DateTime::Parts p1 = DateTime::split(d1), p2 = DateTime::split(d2);
    const double s1 = linearSeconds(d1), s2 = linearSeconds(d2);
    int64_t r = 0;
    switch (iv) {
    case Interval::Year: r = p2.year - p1.year; break;
    case Interval::Quarter: r = (p2.year * 4 + (p2.month - 1) / 3) - (p1.year * 4 + (p1.month - 1) / 3); break;
    case Interval::Month: r = (p2.year * 12 + p2.month) - (p1.year * 12 + p1.month); break;
    case Interval::DayOfYear:
    case Interval::Day: r = floorDiv(s2, 86400) - floorDiv(s1, 86400); break;
    // Whole 7-day spans of the day difference, truncated toward zero, whereas ww counts the week
    // starts crossed.
    case Interval::Weekday: r = (floorDiv(s2, 86400) - floorDiv(s1, 86400)) / 7; break;
    case Interval::Week: {
        const int fd = firstDay(a, n, 3);
        // The day number of the start of the week holding the date, found by stepping back
        // (weekday - fd) mod 7 days.
        const auto weekStart = [&](double s, const DateTime::Parts &p) {
            const int64_t day = floorDiv(s, 86400);
            return day - ((p.weekday - fd + 7) % 7);
        };
        r = (weekStart(s2, p2) - weekStart(s1, p1)) / 7;
        break;
    }
    case Interval::Hour: r = floorDiv(s2, 3600) - floorDiv(s1, 3600); break;
    case Interval::Minute: r = floorDiv(s2, 60) - floorDiv(s1, 60); break;
    case Interval::Second: r = int64_t(s2 - s1); break;
    }
    return Variant(int32_t(r));
}

Variant fnDatePart(Frame &, Variant *a, int n)
{
    const Interval iv = interval(a[0]);
    if (a[1].isNull())
        return Variant::null();
    const double d = dateArg(a[1]);
    const DateTime::Parts p = DateTime::split(d);
    // For DatePart the first-day argument is at index 2, and the first-week rule for ww is at
    // index 3.
    const int fd = firstDay(a, n, 2);
    switch (iv) {
    case Interval::Year: return Variant(int16_t(p.year));
    case Interval::Quarter: return Variant(int16_t((p.month - 1) / 3 + 1));
    case Interval::Month: return Variant(int16_t(p.month));
    // Counts days from January 1 on the linear day scale, so January 1 gives 1.
    case Interval::DayOfYear: {
        double jan1;
        DateTime::fromDate(p.year, 1, 1, jan1);
        return Variant(int16_t(std::floor(linearSeconds(d) / 86400) - jan1 + 1));
    }
    case Interval::Day: return Variant(int16_t(p.day));
    case Interval::Weekday: return Variant(int16_t((p.weekday - fd + 7) % 7 + 1));
    case Interval::Week: {
        int32_t fw = missing(a, n, 3) ? 1 : toLong(a[3]);
        if (fw < 0 || fw > 3)
            throwError(Err::InvalidProcedureCall);
        if (fw == 0)
            fw = 1; // the system's choice: the week of January 1
        const int day = int(std::floor(linearSeconds(d) / 86400));
        // The day week 1 of a year starts on: the week holding January 1,
        // the first week with four days of the year, or the first full week.
        const auto weekOneStart = [&](int year) {
            double jan1;
            DateTime::fromDate(year, 1, 1, jan1);
            const int offset = (DateTime::split(jan1).weekday - fd + 7) % 7;
            // start can fall in the previous December. An offset of 3 puts week 1 three days
            // before January 1. Rule 3 then moves week 1 a week later, while rule 2 keeps it,
            // because four days of that week lie in the new year.
            const int start = int(jan1) - offset;
            if ((fw == 2 && offset > 3) || (fw == 3 && offset > 0))
                return start + 7;
            return start;
        };
        int start = weekOneStart(p.year);
        if (day < start) // the last week of the year before
            start = weekOneStart(p.year - 1);
        // Late December dates still count on from this year's week 1, so they can reach week 53.
        return Variant(int16_t((day - start) / 7 + 1));
    }
    case Interval::Hour: return Variant(int16_t(p.hour));
    case Interval::Minute: return Variant(int16_t(p.minute));
    case Interval::Second: return Variant(int16_t(p.second));
    }
    // Reached only for an Interval value outside the enum, since every case returns.
    return Variant();
}

// --------------------------------------------------------- formatting

Variant fnFormatNumber(Frame &, Variant *a, int n)
{
    // All option arguments are handed to Format::number, which receives the raw list and count;
    // the three functions differ only in the style.
    return Variant(Format::number(a, n, Format::Style::Number));
}
Variant fnFormatCurrency(Frame &, Variant *a, int n)
{
    return Variant(Format::number(a, n, Format::Style::Currency));
}
Variant fnFormatPercent(Frame &, Variant *a, int n)
{
    return Variant(Format::number(a, n, Format::Style::Percent));
}

// Style 0 gives the general date text. Style 1 gives "weekday, month day, year" with full names.
// Styles 2 and 3 give DateTime's date and time strings, and style 4 gives zero-padded hours and
// minutes. Any other style fails, and Null is a type mismatch here.
Variant fnFormatDateTime(Frame &, Variant *a, int n)
{
    if (a[0].isNull())
        throwError(Err::TypeMismatch);
    const double d = dateArg(a[0]);
    const int32_t style = missing(a, n, 1) ? 0 : toLong(a[1]);
    const DateTime::Parts p = DateTime::split(d);
    switch (style) {
    case 0: return Variant(DateTime::toString(d));
    case 1:
        return Variant(QStringLiteral("%1, %2 %3, %4")
                           .arg(DateTime::weekdayName(p.weekday, false), DateTime::monthName(p.month, false))
                           .arg(p.day)
                           .arg(p.year));
    case 2: return Variant(DateTime::dateString(p));
    case 3: return Variant(DateTime::timeString(p));
    case 4:
        return Variant(QStringLiteral("%1:%2").arg(p.hour, 2, 10, QLatin1Char('0')).arg(p.minute, 2, 10, QLatin1Char('0')));
    default: throwError(Err::InvalidProcedureCall);
    }
}

// -------------------------------------------------------------- misc

Variant fnRGB(Frame &, Variant *a, int)
{
    // Negative parts fail and parts above 255 are clamped. The first part goes in the low byte:
    // RGB(255, 0, 300) gives 255 + 255 * 65536 = 16711935.
    int32_t c[3];
    for (int i = 0; i < 3; ++i) {
        c[i] = toLong(a[i]);
        if (c[i] < 0)
            throwError(Err::InvalidProcedureCall);
        c[i] = std::min(c[i], 255);
    }
    return Variant(int32_t(c[0] + c[1] * 256 + c[2] * 65536));
}

Variant fnScriptEngine(Frame &, Variant *, int) { return Variant(QStringLiteral("VBScript")); }
Variant fnScriptEngineMajor(Frame &, Variant *, int) { return Variant(int32_t(5)); }
Variant fnScriptEngineMinor(Frame &, Variant *, int) { return Variant(int32_t(8)); }
Variant fnScriptEngineBuild(Frame &, Variant *, int) { return Variant(int32_t(16384)); }
Variant fnGetLocale(Frame &f, Variant *, int) { return Variant(f.interp->locale->lcid); }

// SetLocale(id or tag): conversions follow that locale from now on; the
// answer is the locale before.
Variant fnSetLocale(Frame &f, Variant *a, int n)
{
    const int32_t previous = f.interp->locale->lcid;
    const ScriptLocale *l = nullptr;
    // No argument selects ScriptLocale::usEnglish(). A string is looked up by tag, and anything
    // else by number through toLong. A failed lookup raises InvalidProcedureCall.
    if (missing(a, n, 0))
        l = &ScriptLocale::usEnglish();
    else if (a[0].isString())
        l = ScriptLocale::find(a[0].asString());
    else
        l = ScriptLocale::find(toLong(a[0]));
    if (!l)
        throwError(Err::InvalidProcedureCall);
    // Both the interpreter's locale, which GetLocale reads, and ScriptLocale's current one, which
    // IsDate parses with, are updated so that they agree.
    f.interp->locale = l;
    ScriptLocale::setCurrent(l);
    return Variant(previous);
}

// Hands out the interpreter's Err object as a Dispatch value.
Variant fnErr(Frame &f, Variant *, int) { return Variant(static_cast<Dispatch *>(f.interp->err())); }

Variant fnCreateObject(Frame &f, Variant *a, int)
{
    return Variant(f.interp->createObject(str(a[0])));
}

// Always raises CannotCreateObject, whatever arguments are given.
Variant fnGetObject(Frame &, Variant *, int)
{
    throwError(Err::CannotCreateObject);
}

// Looks up the lower-cased name among the globals, and fails unless the entry carries a procedure.
Variant fnGetRef(Frame &f, Variant *a, int)
{
    GlobalVar *g = f.interp->findGlobal(str(a[0]).toLower());
    if (!g || !g->proc)
        throwError(Err::InvalidProcedureCall);
    return Variant(makeProcRef(*f.interp, g->proc));
}

// Execute and friends raise errors in their code text at the calling
// statement; a compilation error there keeps its number and is trappable,
// its source saying what it is.
template<typename Fn>
auto nested(Fn fn)
{
    try {
        return fn();
    } catch (ScriptError &e) {
        // Runtime errors propagate unchanged. Only compile errors are rethrown, with the fixed
        // source text and the same number and description.
        if (!e.compileError)
            throw;
        throw ScriptError(e.number(), e.description(), QStringLiteral("Microsoft VBScript compilation error"));
    }
}

// The text runs through executeInFrame with the calling frame. ExecuteGlobal uses runGlobal with
// the program's name instead, or an empty name when the frame has no program.
Variant fnExecute(Frame &f, Variant *a, int)
{
    const QString code = str(a[0]);
    nested([&] { f.interp->executeInFrame(f, code); return 0; });
    return Variant();
}

Variant fnExecuteGlobal(Frame &f, Variant *a, int)
{
    const QString code = str(a[0]);
    nested([&] { f.interp->runGlobal(code, f.program ? f.program->name : QString()); return 0; });
    return Variant();
}

Variant fnEval(Frame &f, Variant *a, int)
{
    if (!a[0].isString())
        return a[0]; // only text is evaluated
    // Non-string arguments have already returned unchanged, so Eval(5) is 5 without any parsing.
    const QString code = a[0].asString();
    return nested([&] { return f.interp->evalInFrame(f, code); });
}

Variant fnMsgBox(Frame &f, Variant *a, int n)
{
    // A Null prompt becomes empty text, and the title defaults to "VBScript". Without a host no
    // box is shown and 1 is returned, the value vbOk has in the constant table.
    const QString prompt = a[0].isNull() ? QString() : str(a[0]);
    const int32_t buttons = missing(a, n, 1) ? 0 : toLong(a[1]);
    const QString title = missing(a, n, 2) ? QStringLiteral("VBScript") : str(a[2]);
    if (!f.interp->host)
        return Variant(int32_t(1));
    return Variant(int32_t(f.interp->host->messageBox(prompt, buttons, title)));
}

Variant fnInputBox(Frame &f, Variant *a, int n)
{
    const QString prompt = str(a[0]);
    const QString title = missing(a, n, 1) ? QStringLiteral("VBScript") : str(a[1]);
    const QString def = missing(a, n, 2) ? QString() : str(a[2]);
    // The result is an empty string when there is no host or the host returns no value. Arguments
    // after the default text are accepted but not read.
    if (!f.interp->host)
        return Variant(QString());
    const std::optional<QString> r = f.interp->host->inputBox(prompt, title, def);
    return Variant(r.value_or(QString()));
}

// Each entry holds the lower-case name, two argument counts and the handler. The counts match what
// each handler reads: a[i] is read directly only below the lower count, and later slots only after
// missing(). Array's -1 goes with its loop over every argument.
const Builtin kBuiltins[] = {
    {"abs", 1, 1, fnAbs},
    {"array", 0, -1, fnArray},
    {"asc", 1, 1, fnAsc},
    {"ascb", 1, 1, fnAscB},
    {"ascw", 1, 1, fnAscW},
    {"atn", 1, 1, fnAtn},
    {"cbool", 1, 1, fnCBool},
    {"cbyte", 1, 1, fnCByte},
    {"ccur", 1, 1, fnCCur},
    {"cdate", 1, 1, fnCDate},
    {"cdbl", 1, 1, fnCDbl},
    {"chr", 1, 1, fnChr},
    {"chrb", 1, 1, fnChrB},
    {"chrw", 1, 1, fnChrW},
    {"cint", 1, 1, fnCInt},
    {"clng", 1, 1, fnCLng},
    {"cos", 1, 1, fnCos},
    {"createobject", 1, 2, fnCreateObject},
    {"csng", 1, 1, fnCSng},
    {"cstr", 1, 1, fnCStr},
    {"date", 0, 0, fnDate},
    {"dateadd", 3, 3, fnDateAdd},
    {"datediff", 3, 5, fnDateDiff},
    {"datepart", 2, 4, fnDatePart},
    {"dateserial", 3, 3, fnDateSerial},
    {"datevalue", 1, 1, fnDateValue},
    {"day", 1, 1, fnDay},
    {"err", 0, 0, fnErr},
    {"escape", 1, 1, fnEscape},
    {"eval", 1, 1, fnEval},
    {"execute", 1, 1, fnExecute},
    {"executeglobal", 1, 1, fnExecuteGlobal},
    {"exp", 1, 1, fnExp},
    {"filter", 2, 4, fnFilter},
    {"fix", 1, 1, fnFix},
    {"formatcurrency", 1, 5, fnFormatCurrency},
    {"formatdatetime", 1, 2, fnFormatDateTime},
    {"formatnumber", 1, 5, fnFormatNumber},
    {"formatpercent", 1, 5, fnFormatPercent},
    {"getlocale", 0, 0, fnGetLocale},
    {"getobject", 0, 2, fnGetObject},
    {"getref", 1, 1, fnGetRef},
    {"hex", 1, 1, fnHex},
    {"hour", 1, 1, fnHour},
    {"inputbox", 1, 7, fnInputBox},
    {"instr", 2, 4, fnInStr},
    {"instrb", 2, 4, fnInStrB},
    {"instrrev", 2, 4, fnInStrRev},
    {"int", 1, 1, fnInt},
    {"isarray", 1, 1, fnIsArray},
    {"isdate", 1, 1, fnIsDate},
    {"isempty", 1, 1, fnIsEmpty},
    {"isnull", 1, 1, fnIsNull},
    {"isnumeric", 1, 1, fnIsNumeric},
    {"isobject", 1, 1, fnIsObject},
    {"join", 1, 2, fnJoin},
    {"lbound", 1, 2, fnLBound},
    {"lcase", 1, 1, fnLCase},
    {"left", 2, 2, fnLeft},
    {"leftb", 2, 2, fnLeftB},
    {"len", 1, 1, fnLen},
    {"lenb", 1, 1, fnLenB},
    {"log", 1, 1, fnLog},
    {"ltrim", 1, 1, fnLTrim},
    {"mid", 2, 3, fnMid},
    {"midb", 2, 3, fnMidB},
    {"minute", 1, 1, fnMinute},
    {"month", 1, 1, fnMonth},
    {"monthname", 1, 2, fnMonthName},
    {"msgbox", 1, 5, fnMsgBox},
    {"now", 0, 0, fnNow},
    {"oct", 1, 1, fnOct},
    {"randomize", 0, 1, fnRandomize},
    {"replace", 3, 6, fnReplace},
    {"rgb", 3, 3, fnRGB},
    {"right", 2, 2, fnRight},
    {"rightb", 2, 2, fnRightB},
    {"rnd", 0, 1, fnRnd},
    {"round", 1, 2, fnRound},
    {"rtrim", 1, 1, fnRTrim},
    {"scriptengine", 0, 0, fnScriptEngine},
    {"scriptenginebuildversion", 0, 0, fnScriptEngineBuild},
    {"scriptenginemajorversion", 0, 0, fnScriptEngineMajor},
    {"scriptengineminorversion", 0, 0, fnScriptEngineMinor},
    {"second", 1, 1, fnSecond},
    {"setlocale", 0, 1, fnSetLocale},
    {"sgn", 1, 1, fnSgn},
    {"sin", 1, 1, fnSin},
    {"space", 1, 1, fnSpace},
    {"split", 1, 4, fnSplit},
    {"sqr", 1, 1, fnSqr},
    {"strcomp", 2, 3, fnStrComp},
    {"string", 2, 2, fnString},
    {"strreverse", 1, 1, fnStrReverse},
    {"tan", 1, 1, fnTan},
    {"time", 0, 0, fnTime},
    {"timer", 0, 0, fnTimer},
    {"timeserial", 3, 3, fnTimeSerial},
    {"timevalue", 1, 1, fnTimeValue},
    {"trim", 1, 1, fnTrim},
    {"typename", 1, 1, fnTypeName},
    {"ubound", 1, 2, fnUBound},
    {"ucase", 1, 1, fnUCase},
    {"unescape", 1, 1, fnUnescape},
    {"vartype", 1, 1, fnVarType},
    {"weekday", 1, 2, fnWeekday},
    {"weekdayname", 1, 3, fnWeekdayName},
    {"year", 1, 1, fnYear},
};

} // namespace

// Builds a name index over kBuiltins on the first call, through a function-local static that C++
// initialises once. Unknown names give null. The argument must already be lower case, as every key
// is.
const Builtin *findBuiltin(const QString &lower)
{
    static const NameMap<const Builtin *> index = [] {
        NameMap<const Builtin *> h;
        for (const Builtin &b : kBuiltins)
            h.insert(QString::fromLatin1(b.name), &b);
        return h;
    }();
    return index.value(lower, nullptr);
}

// A lazily built table, like findBuiltin's. For an unknown name it returns false and leaves out
// untouched.
bool builtinConstant(const QString &lower, Variant &out)
{
    static const NameMap<Variant> constants = [] {
        NameMap<Variant> c;
        const auto i16 = [&](const char *n, int v) { c.insert(QString::fromLatin1(n), Variant(int16_t(v))); };
        // Numeric constants are Integer where the value fits, as VBScript's are.
        const auto i32 = [&](const char *n, int32_t v) {
            c.insert(QString::fromLatin1(n), v >= -32768 && v <= 32767 ? Variant(int16_t(v)) : Variant(v));
        };
        const auto s = [&](const char *n, const QString &v) { c.insert(QString::fromLatin1(n), Variant(v)); };
        s("vbcrlf", QStringLiteral("\r\n"));
        s("vbnewline", QStringLiteral("\r\n"));
        s("vbcr", QStringLiteral("\r"));
        s("vblf", QStringLiteral("\n"));
        s("vbtab", QStringLiteral("\t"));
        s("vbformfeed", QStringLiteral("\f"));
        s("vbverticaltab", QStringLiteral("\v"));
        s("vbnullchar", QString(QChar(0)));
        s("vbnullstring", QString());
        i16("vbtrue", -1);
        i16("vbfalse", 0);
        i16("vbusedefault", -2);
        i16("vbbinarycompare", 0);
        i16("vbtextcompare", 1);
        i16("vbdatabasecompare", 2);
        // Its value is outside the Integer range, so vbObjectError stays a Long, while vbRed (255)
        // becomes an Integer.
        i32("vbobjecterror", int32_t(0x80040000u));
        const char *types[][2] = {{"vbempty", "0"}, {"vbnull", "1"}, {"vbinteger", "2"}, {"vblong", "3"},
                                  {"vbsingle", "4"}, {"vbdouble", "5"}, {"vbcurrency", "6"}, {"vbdate", "7"},
                                  {"vbstring", "8"}, {"vbobject", "9"}, {"vberror", "10"}, {"vbboolean", "11"},
                                  {"vbvariant", "12"}, {"vbdataobject", "13"}, {"vbdecimal", "14"},
                                  {"vbbyte", "17"}, {"vbarray", "8192"}};
        // The type codes are written as text and converted with toInt; each stored value is an
        // Integer.
        for (auto &t : types)
            i16(t[0], QByteArray(t[1]).toInt());
        i32("vbblack", 0x0);
        i32("vbred", 0xFF);
        i32("vbgreen", 0xFF00);
        i32("vbyellow", 0xFFFF);
        i32("vbblue", 0xFF0000);
        i32("vbmagenta", 0xFF00FF);
        i32("vbcyan", 0xFFFF00);
        i32("vbwhite", 0xFFFFFF);
        i16("vbokonly", 0);
        i16("vbokcancel", 1);
        i16("vbabortretryignore", 2);
        i16("vbyesnocancel", 3);
        i16("vbyesno", 4);
        i16("vbretrycancel", 5);
        i16("vbcritical", 16);
        i16("vbquestion", 32);
        i16("vbexclamation", 48);
        i16("vbinformation", 64);
        i16("vbdefaultbutton1", 0);
        i16("vbdefaultbutton2", 256);
        i16("vbdefaultbutton3", 512);
        i16("vbdefaultbutton4", 768);
        i16("vbapplicationmodal", 0);
        i32("vbsystemmodal", 4096);
        i32("vbmsgboxhelpbutton", 16384);
        i32("vbmsgboxsetforeground", 65536);
        i32("vbmsgboxright", 524288);
        i32("vbmsgboxrtlreading", 1048576);
        i16("vbok", 1);
        i16("vbcancel", 2);
        i16("vbabort", 3);
        i16("vbretry", 4);
        i16("vbignore", 5);
        i16("vbyes", 6);
        i16("vbno", 7);
        i16("vbusesystemdayofweek", 0);
        i16("vbsunday", 1);
        i16("vbmonday", 2);
        i16("vbtuesday", 3);
        i16("vbwednesday", 4);
        i16("vbthursday", 5);
        i16("vbfriday", 6);
        i16("vbsaturday", 7);
        i16("vbusesystem", 0);
        i16("vbfirstjan1", 1);
        i16("vbfirstfourdays", 2);
        i16("vbfirstfullweek", 3);
        i16("vbgeneraldate", 0);
        i16("vblongdate", 1);
        i16("vbshortdate", 2);
        i16("vblongtime", 3);
        i16("vbshorttime", 4);
        return c;
    }();
    const auto it = constants.find(lower);
    if (it == constants.end())
        return false;
    out = it->second;
    return true;
}

} // namespace VBScript
