#pragma once

#include "RefCounted.h"

#include <QString>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace VBScript {

class Dispatch;
class ArrayData;

// VarType() numbers.
enum VarTypeCode : int {
    vbEmpty = 0, vbNull = 1, vbInteger = 2, vbLong = 3, vbSingle = 4, vbDouble = 5,
    vbCurrency = 6, vbDate = 7, vbString = 8, vbObject = 9, vbError = 10, vbBoolean = 11,
    vbVariant = 12, vbDataObject = 13, vbDecimal = 14, vbByte = 17, vbArray = 8192,
};

// A VBScript value: one of the Variant subtypes. Copying is cheap: strings
// are implicitly shared, objects are reference counted, and arrays are
// shared until one copy is written (arrays have value semantics in the
// language: `b = a` copies).
class Variant
{
public:
    enum class Type : uint8_t {
        Empty, Null, Boolean, Byte, Integer, Long, Single, Double, Currency, Date,
        String, Object, Error, Array,
    };

    // Scalars are always written (and copied) as the union's first eight
    // bytes, which keeps the processor's store forwarding working when a
    // value is built and then copied at once.
    Variant() noexcept : m_type(Type::Empty) { m_u.cy = 0; }
    Variant(bool b) noexcept : m_type(Type::Boolean) { m_u.cy = b ? 1 : 0; }
    Variant(int16_t i) noexcept : m_type(Type::Integer) { m_u.cy = int64_t(uint16_t(i)); }
    Variant(int32_t l) noexcept : m_type(Type::Long) { m_u.cy = int64_t(uint32_t(l)); }
    Variant(float f) noexcept : m_type(Type::Single)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        m_u.cy = int64_t(bits);
    }
    Variant(double d) noexcept : m_type(Type::Double) { m_u.d = d; }
    Variant(const QString &s) : m_type(Type::String) { new (m_u.s) QString(s); }
    Variant(QString &&s) noexcept : m_type(Type::String) { new (m_u.s) QString(std::move(s)); }
    Variant(const char *) = delete; // say QStringLiteral
    Variant(Dispatch *object) noexcept;
    Variant(const Ref<Dispatch> &object) noexcept : Variant(object.get()) {}
    Variant(const Variant &o) noexcept : m_type(o.m_type)
    {
        if (m_type < Type::String)
            m_u.cy = o.m_u.cy;
        else
            copyFrom(o);
    }
    Variant(Variant &&o) noexcept : m_type(o.m_type)
    {
        if (m_type == Type::String)
            moveString(o);
        else
            m_u.cy = o.m_u.cy;
        o.m_type = Type::Empty;
    }
    ~Variant() { if (m_type >= Type::String) clear(); }

    Variant &operator=(const Variant &o) noexcept
    {
        if (m_type < Type::String && o.m_type < Type::String) {
            m_type = o.m_type;
            m_u.cy = o.m_u.cy;
            return *this;
        }
        return assignSlow(o);
    }
    Variant &operator=(Variant &&o) noexcept
    {
        if (m_type < Type::String && o.m_type != Type::String) {
            m_type = o.m_type;
            m_u.cy = o.m_u.cy;
            o.m_type = Type::Empty;
            return *this;
        }
        return moveAssignSlow(std::move(o));
    }

    static Variant null() { Variant v; v.m_type = Type::Null; return v; }
    static Variant byte(uint8_t b) { Variant v; v.m_type = Type::Byte; v.m_u.cy = b; return v; }
    static Variant currency(int64_t scaled) { Variant v; v.m_type = Type::Currency; v.m_u.cy = scaled; return v; }
    static Variant currencyFromDouble(double d); // raises Overflow
    static Variant date(double d) { Variant v; v.m_type = Type::Date; v.m_u.d = d; return v; }
    static Variant error(int32_t code) { Variant v; v.m_type = Type::Error; v.m_u.cy = int64_t(uint32_t(code)); return v; }
    // The value of an argument left out of a call (`f 1, , 3`).
    static Variant missing() { return error(int32_t(0x80020004u)); }
    static Variant nothing() { return Variant(static_cast<Dispatch *>(nullptr)); }
    static Variant array(ArrayData *a) noexcept;
    // A String of an odd number of bytes (LeftB("ABC", 3), ChrB(65)): the
    // text's characters and one byte after them, which only the byte
    // functions see.
    static Variant oddBytes(QString text, uint8_t lastByte);

    Type type() const noexcept { return m_type; }
    bool isEmpty() const noexcept { return m_type == Type::Empty; }
    bool isNull() const noexcept { return m_type == Type::Null; }
    bool isString() const noexcept { return m_type == Type::String; }
    bool isObject() const noexcept { return m_type == Type::Object; }
    bool isNothing() const noexcept { return m_type == Type::Object && !m_u.obj; }
    bool isArray() const noexcept { return m_type == Type::Array; }
    bool isMissing() const noexcept { return m_type == Type::Error && m_u.l == int32_t(0x80020004u); }
    // Boolean, Byte, Integer, Long, Single, Double, Currency or Date.
    bool isNumeric() const noexcept { return m_type >= Type::Boolean && m_type <= Type::Date; }

    // Raw access; valid only for the matching type.
    bool asBool() const { return m_u.b; }
    uint8_t asByte() const { return m_u.by; }
    int16_t asInteger() const { return m_u.i; }
    int32_t asLong() const { return m_u.l; }
    float asSingle() const { return m_u.f; }
    double asDouble() const { return m_u.d; }
    int64_t asCurrency() const { return m_u.cy; }
    double asDate() const { return m_u.d; }
    int32_t asError() const { return m_u.l; }
    const QString &asString() const { return *reinterpret_cast<const QString *>(m_u.s); }
    // In-place access to a String's text (appending without a copy); the
    // text loses a byte after its characters.
    QString &asStringRef()
    {
        m_hasOddByte = false;
        return *reinterpret_cast<QString *>(m_u.s);
    }
    // A String's byte after its characters, if it has one.
    bool hasOddByte() const { return m_type == Type::String && m_hasOddByte; }
    uint8_t oddByte() const { return m_oddByte; }
    Dispatch *asObject() const { return m_u.obj; }
    ArrayData *asArray() const { return m_u.arr; }
    // The array for writing: unshared first if another Variant holds it.
    ArrayData *arrayForWrite();

    // VarType() and TypeName() of the value.
    int varType() const;
    QString typeName() const;

    void clear() noexcept;

private:
    void copyFrom(const Variant &o) noexcept;
    void moveString(Variant &o) noexcept;
    Variant &assignSlow(const Variant &o) noexcept;
    Variant &moveAssignSlow(Variant &&o) noexcept;

    Type m_type;
    // Strings only (kept in what would be padding).
    bool m_hasOddByte = false;
    uint8_t m_oddByte = 0;
    union U {
        bool b;
        uint8_t by;
        int16_t i;
        int32_t l;
        float f;
        double d;
        int64_t cy;
        Dispatch *obj;
        ArrayData *arr;
        alignas(QString) unsigned char s[sizeof(QString)];
    } m_u;
};

// A VBScript array: zero-based in every dimension, elements stored with the
// first index varying fastest (so ReDim Preserve, which may only change the
// last dimension, keeps the elements in place).
class ArrayData : public RefCounted
{
public:
    ArrayData() = default;
    // counts: elements per dimension (upper bound + 1); a count of 0 makes
    // an empty array (UBound -1).
    explicit ArrayData(std::vector<int32_t> counts);

    int dimensions() const { return int(m_counts.size()); }
    int32_t count(int dim) const { return m_counts[size_t(dim)]; }
    const std::vector<int32_t> &counts() const { return m_counts; }
    size_t size() const { return m_data.size(); }
    Variant &at(size_t i) { return m_data[i]; }
    const Variant &at(size_t i) const { return m_data[i]; }
    std::vector<Variant> &elements() { return m_data; }

    // Flat index of the given subscripts; raises "Subscript out of range".
    size_t flatIndex(const int32_t *subscripts, int n) const;

    // ReDim Preserve: only the last dimension may change.
    void resizePreserving(const std::vector<int32_t> &counts);

    // A fixed-size array (declared with bounds in Dim) refuses ReDim and
    // Erase frees its contents only. Locked while one of its elements is
    // passed by reference.
    bool fixed = false;
    int locks = 0;

    ArrayData *clone() const;

private:
    std::vector<int32_t> m_counts;
    std::vector<Variant> m_data;
};

// Limits that keep a runaway script from exhausting memory: longer strings
// raise "Out of string space", bigger arrays "Out of memory".
constexpr qsizetype MaxStringLength = qsizetype(1) << 26;
constexpr size_t MaxArrayElements = size_t(1) << 23;
// Raises "Out of string space" when a string of this length is too long.
void checkStringLength(qsizetype length);

// --- Conversions with VBScript's rules; they raise Type mismatch, Overflow
// or Invalid use of Null like the language does. Objects convert through
// their default member.
double toDouble(const Variant &v);
int32_t toLong(const Variant &v);        // banker's rounding, Overflow outside 32 bits
int16_t toInteger(const Variant &v);
bool toBool(const Variant &v);
QString toString(const Variant &v);      // CStr: Null raises
double toDate(const Variant &v);         // CDate
int64_t toCurrency(const Variant &v);    // scaled by 10000

// Numeric value of a string as VBScript reads it ("  1,234.5e1 ", "&HFF");
// false when it is not a number.
bool parseNumber(const QString &s, double &out);

// CStr of a Double or Single the way VBScript prints them.
QString formatDouble(double d);
QString formatSingle(float f);
QString formatCurrency(int64_t scaled);

// The value behind an object's default member (a non-object value stays as
// it is). Raises Object variable not set for Nothing.
Variant defaultValue(const Variant &v);

// Rounding half to even, as CInt, CLng and Round do.
double roundHalfEven(double d);

} // namespace VBScript
