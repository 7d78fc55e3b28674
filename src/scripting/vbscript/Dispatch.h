#pragma once

#include "RefCounted.h"
#include "ScriptError.h"
#include "Variant.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <unordered_map>
#include <vector>

// How scripts reach objects of the program hosting them.
//
// A host object is a Dispatch (or, most simply, a HostObject built from a
// member table). Give it to an engine with Engine::addNamedItem("WhcCall",
// object) and scripts use it by that name; hand it out as a value
// (Variant(Ref<Dispatch>)) from another member or from
// EngineHost::createObject() and scripts hold it in variables.
//
// Values cross the boundary as Variant: build them with the constructor
// for the subtype wanted (int16_t is an Integer, int32_t a Long, double a
// Double, bool a Boolean, QString a String, a Ref<Dispatch> an Object;
// Variant() is Empty, Variant::null() Null) and read them with the
// conversion functions of Variant.h (toString(), toLong(), toBool(), ...),
// which apply the language's rules and raise its errors.
//
// A member that fails throws ScriptError(number, description, source): the
// script sees a run-time error with that number and text, which it may trap
// with On Error Resume Next. An object whose backing data has gone (a call
// record after its event) should throw such an error rather than touch the
// data. Throwing ScriptQuit (Engine.h) ends the whole script run.
//
// Engines are single-threaded: members are called on the thread running
// the script, and may run for as long as they need (a script waits).

namespace VBScript {

// FNV-1a over UTF-16 units: the engine's hash for lower-case names.
struct NameHashFn {
    size_t operator()(const QString &s) const noexcept
    {
        size_t h = 1469598103934665603ull;
        for (QChar c : s) {
            h ^= c.unicode();
            h *= 1099511628211ull;
        }
        return h;
    }
};

// Member ids. Ids are the object's own business (an automation object uses
// the DISPIDs of its interface), except for these two fixed ones.
using DispId = int32_t;
constexpr DispId DispIdValue = 0;     // the default member: `obj(1)`, `x = obj`
constexpr DispId DispIdUnknown = -1;  // memberId(): no member of that name

// How a member is being used.
enum class InvokeKind {
    Get,    // the value is wanted: `x = obj.M(1)`, `obj.M(1).N`, also `obj(1)`
    Call,   // a call statement: `obj.M 1` or `Call obj.M(1)`; the result is dropped
    Put,    // `obj.P(1) = v`
    PutRef, // `Set obj.P(1) = v`
};

// The arguments of one member invocation, as the script passed them.
//
// A variable or an array element passed as an argument arrives by
// reference: isByRef() is true and assign() writes to the caller's
// variable. Any other expression (a literal, `(x)`, `a + 1`, a property of
// another object) arrives by value and assign() has no effect. An argument
// the script left out (`obj.M 1, , 3`) isMissing(); so is every index past
// count(), which lets optional parameters be read without range checks.
// Named arguments do not exist in VBScript.
class Arguments
{
public:
    Arguments() = default;
    Arguments(Variant **argv, const bool *byRef, int count) : m_slots(argv), m_byRef(byRef), m_count(count) {}

    int count() const { return m_count; }
    bool isMissing(int i) const { return i >= m_count || m_slots[i]->isMissing(); }
    bool isByRef(int i) const { return i < m_count && m_byRef && m_byRef[i]; }
    // The argument's value: the missing marker for a left-out argument and
    // past count() (test isMissing() first when the member has defaults).
    const Variant &operator[](int i) const { return i < m_count ? *m_slots[i] : s_missing; }
    // Writes the caller's variable for a by-reference argument.
    void assign(int i, const Variant &value) const
    {
        if (isByRef(i))
            *m_slots[i] = value;
    }

    // The storage behind argument i, for engines forwarding arguments.
    Variant *rawSlot(int i) const { return m_slots[i]; }

    // For InvokeKind::Put and PutRef: the value being assigned.
    const Variant &newValue() const { return m_newValue ? *m_newValue : s_empty; }
    void setNewValue(const Variant *v) { m_newValue = v; }

    // Convenience readers for members with typed parameters; they raise the
    // language's conversion errors, and give `fallback` for a missing
    // optional argument.
    QString string(int i, const QString &fallback = QString()) const;
    int32_t toInt(int i, int32_t fallback = 0) const;
    double toDouble(int i, double fallback = 0) const;
    bool toBool(int i, bool fallback = false) const;
    // Raises "Wrong number of arguments" unless min <= count() <= max.
    void requireCount(int min, int max) const;

private:
    Variant **m_slots = nullptr;
    const bool *m_byRef = nullptr;
    int m_count = 0;
    const Variant *m_newValue = nullptr;
    static const Variant s_missing;
    static const Variant s_empty;
};

// Walks a collection for `For Each`.
class Enumerator : public RefCounted
{
public:
    // Stores the next element and returns true, or returns false at the end.
    virtual bool next(Variant &out) = 0;
};

// Enumerates a snapshot of values.
class ListEnumerator : public Enumerator
{
public:
    explicit ListEnumerator(QList<Variant> items) : m_items(std::move(items)) {}
    bool next(Variant &out) override;

private:
    QList<Variant> m_items;
    qsizetype m_pos = 0;
};

// An object scripts can use: host objects (the call object, the shell
// object, WScript), automation objects, the engine's own Dictionary and
// RegExp, and instances of script classes all implement this.
//
// Names are matched without regard to letter case; a name after a dot may
// be any word, keywords included (`obj.Select`). Errors are reported by
// throwing ScriptError (the script sees a run-time error it can trap with
// On Error Resume Next); the engine turns any other exception into error 440
// "Automation error" with the exception's what() as description.
//
// Objects are reference counted (Ref<T>); the engine holds a reference as
// long as a script variable does.
class Dispatch : public RefCounted
{
public:
    // The answer of TypeName() for this object, for example "Dictionary".
    virtual QString typeName() const = 0;

    // The id of the named member, or DispIdUnknown. The engine resolves a
    // name once per use site and object, then invokes by id.
    virtual DispId memberId(const QString &name) = 0;

    // Uses a member. `id` is one memberId() returned, or DispIdValue for the
    // default member (`obj(1)`, or an object used where a value is needed).
    // Unknown ids and unsupported uses throw ScriptError(438) (or 450 for a
    // wrong argument count; 449 for a missing required argument). Get and
    // Call return the member's value (Empty for a member without one); Put
    // and PutRef return Empty.
    virtual Variant invoke(DispId id, InvokeKind kind, Arguments &args) = 0;

    // `For Each x In obj`: a new enumerator, or nullptr when the object is
    // not a collection (the engine raises 451 "Object not a collection").
    virtual Ref<Enumerator> enumerate();

    // A class whose names map to the same ids in every instance may return
    // a key shared by all of them (the address of a static, say): the
    // engine then looks each name up once per place in the script instead
    // of on every use. The default, nullptr, means ask every time.
    virtual const void *memberTable() const { return nullptr; }
};

// A Dispatch built from a member table, for host objects written in C++:
//
//     auto shell = makeRef<HostObject>(QStringLiteral("HcShell"));
//     shell->addMethod(QStringLiteral("Sleep"), [](Arguments &a) {
//         a.requireCount(1, 1); QThread::msleep(a.toInt(0)); return Variant();
//     }, 0xC9);
//     shell->addProperty(QStringLiteral("DialingAreaCode"),
//                        [](Arguments &) { return Variant(QStringLiteral("617")); });
//
// Members given no id get one from 1000 upward.
class HostObject : public Dispatch
{
public:
    using Method = std::function<Variant(Arguments &)>;
    using Getter = std::function<Variant(Arguments &)>;
    // Called with the index arguments; the value is args.newValue().
    using Setter = std::function<void(Arguments &)>;
    using EnumerateFn = std::function<QList<Variant>()>;

    explicit HostObject(QString typeName) : m_typeName(std::move(typeName)) {}

    QString typeName() const override { return m_typeName; }
    DispId memberId(const QString &name) override;
    Variant invoke(DispId id, InvokeKind kind, Arguments &args) override;
    Ref<Enumerator> enumerate() override;

    // A method: called for Get and Call.
    DispId addMethod(const QString &name, Method fn, DispId id = DispIdUnknown);
    // A property without parameters: the getter serves Get and Call
    // (reading it), the setter Put and PutRef; a property without setter is
    // read-only (Put raises). Arguments given when reading it apply to the
    // value, as automation does: `m.SubMatches(0)` indexes the collection
    // the property returns.
    DispId addProperty(const QString &name, Getter get, Setter set = {}, DispId id = DispIdUnknown);
    // A property with parameters (`coll.Item(i)`): getter and setter
    // receive the arguments.
    DispId addIndexedProperty(const QString &name, Getter get, Setter set = {}, DispId id = DispIdUnknown);
    // Makes the named member (added before) the default member too.
    void setDefaultMember(const QString &name);
    void setEnumerator(EnumerateFn fn) { m_enumerate = std::move(fn); }

private:
    struct Member {
        Method method;
        Getter get;
        Setter set;
        bool indexed = false;
    };
    DispId add(const QString &name, Member m, DispId id);

    QString m_typeName;
    std::unordered_map<QString, DispId, NameHashFn> m_ids; // lower-case name -> id
    QHash<DispId, Member> m_members;
    DispId m_nextId = 1000;
    DispId m_default = DispIdUnknown;
    EnumerateFn m_enumerate;
};

// Calls a member by name (for hosts and tests): raises 438 when missing.
Variant invokeByName(Dispatch *object, const QString &name, InvokeKind kind,
                     const QList<Variant> &args = {});

} // namespace VBScript
