/*
 * Implements the script value type and its conversions. A Variant is a tagged union: strings are
 * built in raw storage with placement new, while objects and arrays hold counted references that
 * copy, assign and clear take and drop. ArrayData stores every dimension in one flat vector with
 * the first subscript varying fastest, and a shared array is copied before it is written. The
 * to*() functions coerce any Variant to one type, raising VBScript errors on failure; number and
 * date text is read and written with the thread's current ScriptLocale.
 */
#include "Variant.h"

#include "DateTime.h"
#include "Dispatch.h"
#include "ScriptError.h"
#include "ScriptLocale.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace VBScript {

// A null object is allowed and stands for Nothing; any other object gains a reference.
Variant::Variant(Dispatch *object) noexcept : m_type(Type::Object)
{
    m_u.obj = object;
    if (object)
        object->addRef();
}

// The array must be non-null; the returned Variant takes its own reference to it.
Variant Variant::array(ArrayData *a) noexcept
{
    Variant v;
    v.m_type = Type::Array;
    v.m_u.arr = a;
    a->addRef();
    return v;
}

Variant Variant::currencyFromDouble(double d)
{
    // Values are stored scaled by 10000 and rounded half to even: 1.23456 scales to 12345.6 and is
    // stored as 12346, and 0.00005 scales to 0.5 and becomes 0.
    const double scaled = roundHalfEven(d * 10000.0);
    // The negated test also rejects NaN, which fails both comparisons.
    if (!(scaled >= -9.2233720368547758e18 && scaled < 9.2233720368547758e18))
        throwError(Err::Overflow);
    return currency(int64_t(scaled));
}

// Moves the QString from o's raw storage into this slot's storage, then destroys o's string
// object; the odd-byte fields travel with it.
void Variant::moveString(Variant &o) noexcept
{
    m_hasOddByte = o.m_hasOddByte;
    m_oddByte = o.m_oddByte;
    new (m_u.s) QString(std::move(*reinterpret_cast<QString *>(o.m_u.s)));
    reinterpret_cast<QString *>(o.m_u.s)->~QString();
}

// Text carrying one extra trailing byte, kept beside the QString in m_oddByte.
Variant Variant::oddBytes(QString text, uint8_t lastByte)
{
    Variant v(std::move(text));
    v.m_hasOddByte = true;
    v.m_oddByte = lastByte;
    return v;
}

// Writes into this slot's storage as if it were raw, so any earlier value must already be gone.
// Scalar types are copied through the 8-byte Currency member.
void Variant::copyFrom(const Variant &o) noexcept
{
    m_type = o.m_type;
    switch (m_type) {
    case Type::String:
        new (m_u.s) QString(o.asString());
        m_hasOddByte = o.m_hasOddByte;
        m_oddByte = o.m_oddByte;
        break;
    case Type::Object:
        m_u.obj = o.m_u.obj;
        if (m_u.obj)
            m_u.obj->addRef();
        break;
    case Type::Array:
        m_u.arr = o.m_u.arr;
        m_u.arr->addRef();
        break;
    default:
        m_u.cy = o.m_u.cy;
    }
}

Variant &Variant::assignSlow(const Variant &o) noexcept
{
    // old is destroyed at the closing brace, after this slot already holds o's value.
    if (this != &o) {
        // Build the new value before letting go of the old one: releasing an
        // object may run script code (Class_Terminate) that reads this slot.
        Variant old(std::move(*this));
        copyFrom(o);
    }
    return *this;
}

Variant &Variant::moveAssignSlow(Variant &&o) noexcept
{
    if (this != &o) {
        Variant old(std::move(*this));
        // Constructs in place over the slot whose value was just moved into old.
        new (this) Variant(std::move(o));
    }
    return *this;
}

void Variant::clear() noexcept
{
    // The type becomes Empty before anything is released, so code run by a release sees an Empty
    // slot and never a dangling pointer.
    const Type t = m_type;
    m_type = Type::Empty;
    switch (t) {
    case Type::String:
        reinterpret_cast<QString *>(m_u.s)->~QString();
        break;
    case Type::Object:
        if (m_u.obj)
            m_u.obj->release();
        break;
    case Type::Array:
        m_u.arr->release();
        break;
    default:
        break;
    }
}

ArrayData *Variant::arrayForWrite()
{
    // Copy-on-write: a shared array is cloned and the clone referenced before the shared one is
    // released, so the other holders keep the old contents.
    if (m_u.arr->refCount() > 1) {
        ArrayData *copy = m_u.arr->clone();
        copy->addRef();
        m_u.arr->release();
        m_u.arr = copy;
    }
    return m_u.arr;
}

int Variant::varType() const
{
    switch (m_type) {
    case Type::Empty: return vbEmpty;
    case Type::Null: return vbNull;
    case Type::Boolean: return vbBoolean;
    case Type::Byte: return vbByte;
    case Type::Integer: return vbInteger;
    case Type::Long: return vbLong;
    case Type::Single: return vbSingle;
    case Type::Double: return vbDouble;
    case Type::Currency: return vbCurrency;
    case Type::Date: return vbDate;
    case Type::String: return vbString;
    case Type::Object: return vbObject;
    case Type::Error: return vbError;
    // Arrays always report Variant elements.
    case Type::Array: return vbArray + vbVariant;
    }
    return vbEmpty;
}

QString Variant::typeName() const
{
    switch (m_type) {
    case Type::Empty: return QStringLiteral("Empty");
    case Type::Null: return QStringLiteral("Null");
    case Type::Boolean: return QStringLiteral("Boolean");
    case Type::Byte: return QStringLiteral("Byte");
    case Type::Integer: return QStringLiteral("Integer");
    case Type::Long: return QStringLiteral("Long");
    case Type::Single: return QStringLiteral("Single");
    case Type::Double: return QStringLiteral("Double");
    case Type::Currency: return QStringLiteral("Currency");
    case Type::Date: return QStringLiteral("Date");
    case Type::String: return QStringLiteral("String");
    // A null object pointer prints as Nothing.
    case Type::Object: return m_u.obj ? m_u.obj->typeName() : QStringLiteral("Nothing");
    case Type::Error: return QStringLiteral("Error");
    case Type::Array: return QStringLiteral("Variant()");
    }
    return QString();
}

// --- ArrayData

ArrayData::ArrayData(std::vector<int32_t> counts) : m_counts(std::move(counts))
{
    // No dimensions gives no elements, and a zero count in any dimension gives zero. The size is
    // checked after each multiplication so a huge product is stopped early; counts {3,4} give 12
    // elements.
    size_t n = m_counts.empty() ? 0 : 1;
    for (int32_t c : m_counts) {
        if (c < 0)
            throwError(Err::SubscriptOutOfRange);
        n *= size_t(c);
        if (n > MaxArrayElements)
            throwError(Err::OutOfMemory);
    }
    m_data.resize(n);
}

// The first subscript varies fastest: with counts {3,4}, subscripts {2,1} give 2 + 1*3 = 5.
size_t ArrayData::flatIndex(const int32_t *subscripts, int n) const
{
    if (n != int(m_counts.size()))
        throwError(Err::SubscriptOutOfRange);
    size_t index = 0;
    size_t stride = 1;
    for (int d = 0; d < n; ++d) {
        const int32_t s = subscripts[d];
        if (s < 0 || s >= m_counts[size_t(d)])
            throwError(Err::SubscriptOutOfRange);
        index += size_t(s) * stride;
        stride *= size_t(m_counts[size_t(d)]);
    }
    return index;
}

// Only the last dimension may change. Because it has the largest stride, growing or shrinking it
// keeps every remaining element at its flat index: with counts {3,4} growing to {3,6}, element
// (2,1) stays at 5.
void ArrayData::resizePreserving(const std::vector<int32_t> &counts)
{
    if (counts.size() != m_counts.size())
        throwError(Err::SubscriptOutOfRange);
    for (size_t d = 0; d + 1 < counts.size(); ++d)
        if (counts[d] != m_counts[d])
            throwError(Err::SubscriptOutOfRange);
    size_t n = 1;
    for (int32_t c : counts) {
        if (c < 0)
            throwError(Err::SubscriptOutOfRange);
        n *= size_t(c);
        if (n > MaxArrayElements)
            throwError(Err::OutOfMemory);
    }
    m_counts = counts;
    m_data.resize(n);
}

// The clone starts with a count of zero; the caller takes its first reference.
ArrayData *ArrayData::clone() const
{
    auto *copy = new ArrayData;
    copy->m_counts = m_counts;
    copy->m_data = m_data;
    return copy;
}

void checkStringLength(qsizetype length)
{
    if (length > MaxStringLength)
        throwError(Err::OutOfStringSpace);
}

// --- Conversions

double roundHalfEven(double d)
{
    // 2.5 gives 2 and 3.5 gives 4.
    return std::nearbyint(d); // the default rounding mode rounds half to even
}

// Reads the object's default member (DispIdValue) and repeats while the result is itself an
// object; Nothing raises "Object variable not set".
Variant defaultValue(const Variant &v)
{
    if (v.type() != Variant::Type::Object)
        return v;
    Dispatch *o = v.asObject();
    if (!o)
        throwError(Err::ObjectVariableNotSet);
    Arguments none;
    Variant r = o->invoke(DispIdValue, InvokeKind::Get, none);
    if (r.isObject())
        return defaultValue(r);
    return r;
}

// Reads radix digits from pos, failing on a digit too large for the radix (such as 8 in octal), on
// more than 32 bits, on no digits, or on anything other than trailing spaces after them.
static bool parseRadix(const QString &s, qsizetype pos, int radix, double &out)
{
    uint64_t value = 0;
    qsizetype digits = 0;
    for (; pos < s.size(); ++pos) {
        const QChar c = s[pos];
        int d;
        if (c >= u'0' && c <= u'9')
            d = c.unicode() - u'0';
        else if (radix == 16 && c.toLower() >= u'a' && c.toLower() <= u'f')
            d = c.toLower().unicode() - u'a' + 10;
        else
            break;
        if (d >= radix)
            return false;
        value = value * uint64_t(radix) + uint64_t(d);
        if (value > 0xFFFFFFFFull)
            return false;
        ++digits;
    }
    if (digits == 0)
        return false;
    while (pos < s.size() && s[pos].isSpace())
        ++pos;
    if (pos != s.size())
        return false;
    // Up to 16 bits is an Integer, up to 32 a Long: both sign-extended.
    if (value <= 0xFFFF)
        out = double(int16_t(uint16_t(value)));
    else
        out = double(int32_t(uint32_t(value)));
    return true;
}

bool parseNumber(const QString &s, double &out)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && s[i].isSpace())
        ++i;
    // "&H" is hex, "&O" is octal, and a bare "&" followed by digits is octal too: "&17" gives 15.
    if (i + 1 < n && s[i] == u'&') {
        const QChar k = s[i + 1].toLower();
        if (k == u'h')
            return parseRadix(s, i + 2, 16, out);
        if (k == u'o')
            return parseRadix(s, i + 2, 8, out);
        return parseRadix(s, i + 1, 8, out);
    }
    // The current locale's separators: grouping in the whole part, then
    // the decimal point.
    const ScriptLocale &locale = ScriptLocale::current();
    const QChar group(locale.group), point(locale.decimal);
    QByteArray buf;
    buf.reserve(n);
    if (i < n && (s[i] == u'-' || s[i] == u'+'))
        buf.append(char(s[i++].unicode()));
    bool digits = false;
    // A group separator counts only after a digit and is dropped, so in US English "1,000" reads
    // 1000 and ",5" is rejected.
    while (i < n && (s[i].isDigit() || (s[i] == group && digits))) {
        if (s[i] != group)
            buf.append(char(s[i].unicode()));
        digits = true;
        ++i;
    }
    if (i < n && s[i] == point) {
        buf.append('.');
        ++i;
        while (i < n && s[i].isDigit()) {
            buf.append(char(s[i++].unicode()));
            digits = true;
        }
    }
    if (!digits)
        return false;
    // D is accepted as an exponent marker like E: "1D3" reads 1000. A marker with no digits after
    // it rejects the whole text.
    if (i < n && (s[i] == u'e' || s[i] == u'E' || s[i] == u'd' || s[i] == u'D')) {
        qsizetype j = i + 1;
        QByteArray exp("e");
        if (j < n && (s[j] == u'-' || s[j] == u'+'))
            exp.append(char(s[j++].unicode()));
        bool expDigits = false;
        while (j < n && s[j].isDigit()) {
            exp.append(char(s[j++].unicode()));
            expDigits = true;
        }
        if (!expDigits)
            return false;
        buf.append(exp);
        i = j;
    }
    while (i < n && s[i].isSpace())
        ++i;
    if (i != n)
        return false;
    // The buffer holds only ASCII sign, digits, '.' and exponent, so strtod sees the C-locale
    // form; results such as "1e999" that come out infinite are rejected.
    out = std::strtod(buf.constData(), nullptr);
    return std::isfinite(out);
}

double toDouble(const Variant &v)
{
    switch (v.type()) {
    case Variant::Type::Empty: return 0;
    case Variant::Type::Null: throwError(Err::InvalidUseOfNull);
    // True converts to -1.
    case Variant::Type::Boolean: return v.asBool() ? -1 : 0;
    case Variant::Type::Byte: return v.asByte();
    case Variant::Type::Integer: return v.asInteger();
    case Variant::Type::Long: return v.asLong();
    case Variant::Type::Single: return v.asSingle();
    case Variant::Type::Double: return v.asDouble();
    case Variant::Type::Currency: return double(v.asCurrency()) / 10000.0;
    case Variant::Type::Date: return v.asDate();
    case Variant::Type::String: {
        double d;
        if (parseNumber(v.asString(), d))
            return d;
        throwError(Err::TypeMismatch);
    }
    // Objects convert through their default value.
    case Variant::Type::Object: return toDouble(defaultValue(v));
    case Variant::Type::Error:
    case Variant::Type::Array: break;
    }
    throwError(Err::TypeMismatch);
}

int32_t toLong(const Variant &v)
{
    switch (v.type()) {
    case Variant::Type::Empty: return 0;
    case Variant::Type::Boolean: return v.asBool() ? -1 : 0;
    case Variant::Type::Byte: return v.asByte();
    case Variant::Type::Integer: return v.asInteger();
    case Variant::Type::Long: return v.asLong();
    default: break;
    }
    // Types other than Byte, Integer, Long, Boolean and Empty are rounded half to even before the
    // range check: 2.5 gives 2, and 2147483647.5 rounds to 2147483648 and overflows.
    const double d = roundHalfEven(toDouble(v));
    if (!(d >= -2147483648.0 && d <= 2147483647.0))
        throwError(Err::Overflow);
    return int32_t(d);
}

int16_t toInteger(const Variant &v)
{
    // 32766.5 rounds to 32766, while 32767.5 rounds to 32768 and overflows.
    const double d = v.type() == Variant::Type::Integer ? v.asInteger() : roundHalfEven(toDouble(v));
    if (!(d >= -32768.0 && d <= 32767.0))
        throwError(Err::Overflow);
    return int16_t(d);
}

bool toBool(const Variant &v)
{
    switch (v.type()) {
    case Variant::Type::Boolean: return v.asBool();
    case Variant::Type::String: {
        const QString t = v.asString().trimmed();
        // "#TRUE#" and "#FALSE#" are how Booleans print in some formats.
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
            || t.compare(QLatin1String("#true#"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0
            || t.compare(QLatin1String("#false#"), Qt::CaseInsensitive) == 0)
            return false;
        // Numeric text is true when non-zero; any other text raises a type mismatch.
        double d;
        if (parseNumber(v.asString(), d))
            return d != 0;
        throwError(Err::TypeMismatch);
    }
    default:
        return toDouble(v) != 0;
    }
}

int64_t toCurrency(const Variant &v)
{
    if (v.type() == Variant::Type::Currency)
        return v.asCurrency();
    return Variant::currencyFromDouble(toDouble(v)).asCurrency();
}

double toDate(const Variant &v)
{
    switch (v.type()) {
    case Variant::Type::Date: return v.asDate();
    case Variant::Type::String: {
        double d;
        // Text is tried as a date in the current locale first, then as a number. Text outside the
        // range raises a type mismatch, while other types outside it raise an overflow.
        if (DateTime::parse(v.asString(), d, ScriptLocale::current()))
            return d;
        if (parseNumber(v.asString(), d) && d > -657435.0 && d < 2958466.0)
            return d;
        throwError(Err::TypeMismatch);
    }
    default: {
        const double d = toDouble(v);
        if (!(d > -657435.0 && d < 2958466.0))
            throwError(Err::Overflow);
        return d;
    }
    }
}

// The decimal point of the current locale in place of '.'.
static QString localized(QString s)
{
    const char16_t point = ScriptLocale::current().decimal;
    if (point != u'.')
        s.replace(u'.', QChar(point));
    return s;
}

static QString formatG(double d, int precision)
{
    // Zero is special-cased so that negative zero prints "0" and never "-0".
    if (d == 0)
        return QStringLiteral("0");
    char buf[64];
    // %G drops trailing zeros and switches to exponent form for very large or small values: 1e20
    // prints "1E+20".
    std::snprintf(buf, sizeof buf, "%.*G", precision, d);
    return localized(QString::fromLatin1(buf));
}

QString formatDouble(double d)
{
    return formatG(d, 15);
}

QString formatSingle(float f)
{
    return formatG(double(f), 7);
}

QString formatCurrency(int64_t scaled)
{
    const bool negative = scaled < 0;
    // The magnitude is taken in unsigned arithmetic, so the most negative value does not overflow.
    const uint64_t u = negative ? uint64_t(0) - uint64_t(scaled) : uint64_t(scaled);
    QString s = QString::number(u / 10000);
    uint64_t frac = u % 10000;
    if (frac) {
        // The four fraction digits are zero-padded, then trailing zeros are trimmed: 12345 prints
        // "1.2345", 15000 prints "1.5", -50 prints "-0.005" and 20000 prints "2".
        QString f = QString::number(frac).rightJustified(4, u'0');
        while (f.endsWith(u'0'))
            f.chop(1);
        s += QChar(ScriptLocale::current().decimal) + f;
    }
    return negative ? u'-' + s : s;
}

QString toString(const Variant &v)
{
    switch (v.type()) {
    // Empty converts to an empty string, while Null raises an error.
    case Variant::Type::Empty: return QString();
    case Variant::Type::Null: throwError(Err::InvalidUseOfNull);
    case Variant::Type::Boolean: return v.asBool() ? QStringLiteral("True") : QStringLiteral("False");
    case Variant::Type::Byte: return QString::number(v.asByte());
    case Variant::Type::Integer: return QString::number(v.asInteger());
    case Variant::Type::Long: return QString::number(v.asLong());
    case Variant::Type::Single: return formatSingle(v.asSingle());
    case Variant::Type::Double: return formatDouble(v.asDouble());
    case Variant::Type::Currency: return formatCurrency(v.asCurrency());
    case Variant::Type::Date: return DateTime::toString(v.asDate());
    case Variant::Type::String: return v.asString();
    case Variant::Type::Object: return toString(defaultValue(v));
    // An Error value prints as "Error " followed by its number, such as "Error 5".
    case Variant::Type::Error: return QStringLiteral("Error ") + QString::number(v.asError());
    case Variant::Type::Array: break;
    }
    throwError(Err::TypeMismatch);
}

} // namespace VBScript
