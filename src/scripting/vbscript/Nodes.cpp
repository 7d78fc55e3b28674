// Resolution and evaluation of the syntax tree.

#include "Internal.h"

#include <cmath>
#include <typeinfo>

namespace VBScript {

// ------------------------------------------------------------- ArgBuffer

ArgBuffer::ArgBuffer(int n) : m_n(n)
{
    // Up to Inline arguments live inside the object. The temps are placement-constructed in raw
    // storage, which is why the destructor destroys them by hand only in this case.
    if (n <= Inline) {
        m_slots = m_slots_inline;
        m_byRef = m_byRef_inline;
        m_temps = reinterpret_cast<Variant *>(m_temps_inline);
        for (int i = 0; i < n; ++i)
            new (&m_temps[i]) Variant();
    } else {
        m_slotsHeap.reset(new Variant *[size_t(n)]);
        m_byRefHeap.reset(new bool[size_t(n)]);
        m_tempsHeap.reset(new Variant[size_t(n)]);
        m_slots = m_slotsHeap.get();
        m_byRef = m_byRefHeap.get();
        m_temps = m_tempsHeap.get();
    }
    // Every slot starts out pointing at its own temp and passed by value. A slot that is never
    // filled reads as a default Variant.
    for (int i = 0; i < n; ++i) {
        m_slots[i] = &m_temps[i];
        m_byRef[i] = false;
    }
}

ArgBuffer::~ArgBuffer()
{
    // Undoes each lock(): the lock count drops and the reference taken there is released.
    for (ArrayData *a : m_locked) {
        --a->locks;
        a->release();
    }
    if (m_n <= Inline)
        for (int i = 0; i < m_n; ++i)
            m_temps[i].~Variant();
}

// Pins an array while this buffer holds a pointer to one of its elements. The lock count makes
// ReDim and Erase raise ArrayFixedOrLocked, and addRef keeps the array alive until the destructor.
void ArgBuffer::lock(ArrayData *a)
{
    a->addRef();
    ++a->locks;
    m_locked.push_back(a);
}

// Booleans are read directly and Null is false. Other values, objects included, go through
// defaultValue, and a default value of Null is also false; the rest use toBool.
static bool truthy(const Variant &v)
{
    if (v.type() == Variant::Type::Boolean)
        return v.asBool();
    if (v.isNull())
        return false;
    const Variant d = defaultValue(v);
    if (d.isNull())
        return false;
    return toBool(d);
}

// A gap such as the middle argument of `f(1,,3)` becomes Variant::missing. An argument that yields
// storage is passed by reference. Passing buf into reference lets an array element lock its array
// for as long as buf lives.
static void fillArgs(Frame &f, const std::vector<ExprPtr> &args, ArgBuffer &buf)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const ExprPtr &a = args[i];
        if (!a) {
            buf.setValue(int(i), Variant::missing());
        } else if (Variant *r = a->reference(f, buf)) {
            buf.setRef(int(i), r);
        } else {
            buf.setValue(int(i), a->eval(f));
        }
    }
}

// Values only, never references; used for built-in functions and for subscripts.
static void fillValues(Frame &f, const std::vector<ExprPtr> &args, ArgBuffer &buf)
{
    for (size_t i = 0; i < args.size(); ++i)
        buf.setValue(int(i), args[i] ? args[i]->eval(f) : Variant::missing());
}

static std::vector<int32_t> subscripts(ArgBuffer &args)
{
    // A missing subscript raises SubscriptOutOfRange, and each subscript is converted with toLong.
    std::vector<int32_t> subs(size_t(args.count()));
    for (int i = 0; i < args.count(); ++i) {
        if (args.argv()[i]->isMissing())
            throwError(Err::SubscriptOutOfRange);
        subs[size_t(i)] = toLong(*args.argv()[i]);
    }
    return subs;
}

static void assignElement(Variant &var, ArgBuffer &args, Variant v)
{
    // Up to four subscripts fit on the stack; more go to the vector. Integer and Long subscripts
    // are read directly, and anything else goes through toLong.
    int32_t few[4];
    std::vector<int32_t> many;
    int32_t *subs = few;
    if (args.count() > 4) {
        many.resize(size_t(args.count()));
        subs = many.data();
    }
    for (int i = 0; i < args.count(); ++i) {
        const Variant &s = *args.argv()[i];
        if (s.isMissing())
            throwError(Err::SubscriptOutOfRange);
        subs[i] = s.type() == Variant::Type::Integer ? s.asInteger()
            : s.type() == Variant::Type::Long ? s.asLong() : toLong(s);
    }
    ArrayData *a = var.arrayForWrite();
    a->at(a->flatIndex(subs, args.count())) = std::move(v);
}

// Default for expressions that cannot be assigned to.
void Expr::assign(Frame &, Variant, bool)
{
    throwError(Err::IllegalAssignment);
}

// ------------------------------------------------------------- NameExpr

void NameExpr::resolve(Scope &s)
{
    // Resolution runs once per node; later calls keep the first result.
    if (kind != Kind::Unresolved)
        return;
    // The name is looked for in order: locals, scope constants, class constants, class members,
    // program constants, interpreter globals, built-in constants, built-in functions. A name found
    // nowhere becomes Dynamic and is settled at run time. The Option Explicit setting is captured
    // now for dynamicGlobal to use later.
    optionExplicit = s.optionExplicit;
    if (s.locals) {
        const auto it = s.locals->find(lower);
        if (it != s.locals->end()) {
            kind = Kind::Local;
            slot = it->second;
            // Marks the name of the enclosing Function itself, which is its return-value slot.
            resultSlot = s.proc && slot == s.proc->resultSlot;
            return;
        }
    }
    if (s.consts && s.consts->contains(lower)) {
        kind = Kind::Constant;
        constant = s.consts->value(lower);
        return;
    }
    if (s.cls) {
        if (s.cls->consts.contains(lower)) {
            kind = Kind::Constant;
            constant = s.cls->consts.value(lower);
            return;
        }
        const int m = s.cls->findMember(lower);
        if (m >= 0) {
            kind = Kind::Member;
            member = m;
            return;
        }
    }
    if (s.program->consts.contains(lower)) {
        kind = Kind::Constant;
        constant = s.program->consts.value(lower);
        return;
    }
    if (GlobalVar *g = s.interp->findGlobal(lower)) {
        // A constant global is folded into its value here, at resolve time.
        if (g->isConst) {
            kind = Kind::Constant;
            constant = g->value;
        } else {
            kind = Kind::Global;
            global = g;
        }
        return;
    }
    if (builtinConstant(lower, constant)) {
        kind = Kind::Constant;
        return;
    }
    if ((builtin = findBuiltin(lower))) {
        kind = Kind::Builtin;
        return;
    }
    kind = Kind::Dynamic;
    // In a scope with an implicit table, every use of the same lower-cased name shares one frame
    // slot. `x = 1 : y = x` in a procedure therefore reads and writes one variable.
    if (s.implicit) {
        const auto it = s.implicit->find(lower);
        if (it != s.implicit->end()) {
            slot = it->second;
        } else {
            slot = s.allocSlot();
            s.implicit->insert(lower, slot);
        }
    }
}

GlobalVar *NameExpr::dynamicGlobal(Frame &f)
{
    // Once found or created, the global is cached on the node.
    if (global)
        return global;
    global = f.interp->findGlobal(lower);
    // When no global exists: under Option Explicit this raises VariableUndefined. A name with an
    // implicit slot returns null, telling callers to use the frame slot. Otherwise a new global is
    // created.
    if (!global) {
        if (optionExplicit)
            throwError(Err::VariableUndefined, name);
        if (slot >= 0)
            return nullptr;
        global = f.interp->addGlobal(name);
    }
    // Globals never go away: from now on the name is that global.
    if (!global->isConst)
        kind = Kind::Global;
    return global;
}

// Returns writable storage, or null for anything that has none: procedures, constants, built-ins
// and property members.
Variant *NameExpr::variable(Frame &f)
{
    switch (kind) {
    case Kind::Local:
        return f.argv[slot];
    case Kind::Global:
        return global->proc ? nullptr : &global->value;
    case Kind::Member: {
        const ClassMember &m = f.me->cls->members[size_t(member)];
        return m.kind == ClassMember::Field ? &f.me->fields[size_t(m.field)] : nullptr;
    }
    case Kind::Dynamic: {
        GlobalVar *g = dynamicGlobal(f);
        if (g)
            return g->proc || g->isConst ? nullptr : &g->value;
        return f.argv[slot];
    }
    default:
        return nullptr;
    }
}

Variant NameExpr::eval(Frame &f)
{
    switch (kind) {
    case Kind::Local:
        return *f.argv[slot];
    case Kind::Constant:
        return constant;
    case Kind::Global:
        // A procedure named on its own, with no parentheses, is called with no arguments.
        if (global->proc) {
            ArgBuffer none(0);
            return f.interp->callProcedure(global->proc, nullptr, none);
        }
        return global->value;
    case Kind::Member: {
        const ClassMember &m = f.me->cls->members[size_t(member)];
        if (m.kind == ClassMember::Field)
            return f.me->fields[size_t(m.field)];
        ArgBuffer none(0);
        return f.interp->callMember(f.me, member, InvokeKind::Get, none, nullptr, &f);
    }
    case Kind::Builtin: {
        // A built-in used bare is accepted only when it needs no arguments.
        if (builtin->minArgs > 0)
            throwError(Err::WrongArgumentCount, name);
        return builtin->fn(f, nullptr, 0);
    }
    case Kind::Dynamic: {
        GlobalVar *g = dynamicGlobal(f);
        if (!g)
            return *f.argv[slot];
        if (g->proc) {
            ArgBuffer none(0);
            return f.interp->callProcedure(g->proc, nullptr, none);
        }
        return g->value;
    }
    case Kind::Unresolved:
        break;
    }
    return Variant();
}

// Runs a bare name as a statement. A class property or method is called directly. Procedures and
// built-ins run through eval, and an object variable runs its default member.
void NameExpr::call(Frame &f)
{
    if (kind == Kind::Member) {
        const ClassMember &m = f.me->cls->members[size_t(member)];
        if (m.kind != ClassMember::Field) {
            ArgBuffer none(0);
            f.interp->callMember(f.me, member, InvokeKind::Call, none, nullptr, &f);
            return;
        }
    }
    // Built-ins and constants skip variable() so that they take the eval path.
    Variant *var = kind == Kind::Builtin || kind == Kind::Constant ? nullptr : variable(f);
    if (!var) {
        eval(f); // a procedure or built-in function
        return;
    }
    // An object used as a statement calls its default member (a GetRef
    // reference runs its procedure).
    if (var->isObject()) {
        // The copy keeps the object alive while its default member runs, even if that code
        // overwrites the variable.
        const Variant object = *var;
        ArgBuffer none(0);
        f.interp->index(object, none, InvokeKind::Call, name);
    }
}

// Plain variables pass by reference. Null makes fillArgs evaluate the name and pass a value.
Variant *NameExpr::reference(Frame &f, ArgBuffer &)
{
    return variable(f);
}

void NameExpr::assign(Frame &f, Variant v, bool isSet)
{
    // Class members that are not fields go through their property Let or Set, chosen by isSet.
    if (kind == Kind::Member) {
        const ClassMember &m = f.me->cls->members[size_t(member)];
        if (m.kind == ClassMember::Field) {
            f.me->fields[size_t(m.field)] = std::move(v);
            return;
        }
        ArgBuffer none(0);
        f.interp->callMember(f.me, member, isSet ? InvokeKind::PutRef : InvokeKind::Put, none, &v, &f);
        return;
    }
    Variant *p = variable(f);
    if (!p)
        throwError(Err::IllegalAssignment, name);
    *p = std::move(v);
}

// ------------------------------------------------------- simple nodes

void MeExpr::resolve(Scope &) {}

Variant MeExpr::eval(Frame &f)
{
    // The current class instance, as an object value.
    return Variant(static_cast<Dispatch *>(f.me));
}

Variant WithObjectExpr::eval(Frame &f)
{
    // Reads the hidden slot that WithStmt::exec fills.
    return *f.argv[slot];
}

Variant NewExpr::eval(Frame &f)
{
    return Variant(f.interp->newObject(className));
}

// Names the failing object in the message the host reports, as
// "Object required: 'x'" and "Object doesn't support this property or
// method: 'x.Foo'" do.
static void nameTheObject(ScriptError &e, const MemberExpr &m)
{
    // Rewrites only errors whose detail is this member's own name. For `x.Foo`, ObjectRequired
    // names `x` and NoSuchMember names `x.Foo`. A member of a non-name expression names just
    // `Foo`.
    if (e.detail() != m.lower)
        return; // raised further in, about something else
    const auto *n = dynamic_cast<const NameExpr *>(m.object.get());
    if (e.number() == Err::ObjectRequired && n)
        e.withDetail(n->name);
    else if (e.number() == Err::NoSuchMember)
        e.withDetail(n ? n->name + u'.' + m.name : m.name);
}

Variant MemberExpr::eval(Frame &f)
{
    // The object is evaluated first, and the node's cache is handed to invokeMember with each
    // lookup.
    const Variant obj = object->eval(f);
    ArgBuffer none(0);
    try {
        return f.interp->invokeMember(f, obj, lower, InvokeKind::Get, none, nullptr, &cache);
    } catch (ScriptError &e) {
        nameTheObject(e, *this);
        throw;
    }
}

void MemberExpr::call(Frame &f)
{
    const Variant obj = object->eval(f);
    ArgBuffer none(0);
    try {
        f.interp->invokeMember(f, obj, lower, InvokeKind::Call, none, nullptr, &cache);
    } catch (ScriptError &e) {
        nameTheObject(e, *this);
        throw;
    }
}

void MemberExpr::assign(Frame &f, Variant v, bool isSet)
{
    const Variant obj = object->eval(f);
    ArgBuffer none(0);
    try {
        f.interp->invokeMember(f, obj, lower, isSet ? InvokeKind::PutRef : InvokeKind::Put, none, &v, &cache);
    } catch (ScriptError &e) {
        nameTheObject(e, *this);
        throw;
    }
}

// ------------------------------------------------------------- CallExpr

void CallExpr::resolve(Scope &s)
{
    // The casts are done once here, so invoke and assign can test name and member directly at run
    // time.
    target->resolve(s);
    name = dynamic_cast<NameExpr *>(target.get());
    member = dynamic_cast<MemberExpr *>(target.get());
    for (ExprPtr &a : args)
        if (a)
            a->resolve(s);
    // Inside Function F, `F` alone is the return value but `F(x)` calls F.
    if (auto *n = dynamic_cast<NameExpr *>(target.get()); n && n->resultSlot) {
        // Looks for F as a class member first, then as a global. resultSlot is cleared so that the
        // call no longer reads the return slot.
        const int m = s.cls ? s.cls->findMember(n->lower) : -1;
        if (m >= 0) {
            n->kind = NameExpr::Kind::Member;
            n->member = m;
        } else if (GlobalVar *g = s.interp->findGlobal(n->lower)) {
            n->kind = NameExpr::Kind::Global;
            n->global = g;
        }
        n->resultSlot = false;
    }
}

Variant CallExpr::invoke(Frame &f, InvokeKind kind)
{
    Interpreter *in = f.interp;
    if (NameExpr *n = name) {
        switch (n->kind) {
        case NameExpr::Kind::Builtin: {
            const int count = int(args.size());
            // A negative maxArgs means no upper limit, so only the minimum is checked.
            if (count < n->builtin->minArgs || (n->builtin->maxArgs >= 0 && count > n->builtin->maxArgs))
                throwError(Err::WrongArgumentCount, n->name);
            ArgBuffer buf(count);
            fillValues(f, args, buf);
            // The built-in reads the evaluated values as a run starting at the first temp; with no
            // arguments it gets null.
            return n->builtin->fn(f, count ? &buf.temp(0) : nullptr, count);
        }
        case NameExpr::Kind::Global:
            if (n->global->proc) {
                ArgBuffer buf(int(args.size()));
                fillArgs(f, args, buf);
                return in->callProcedure(n->global->proc, nullptr, buf);
            }
            break;
        case NameExpr::Kind::Member: {
            const ClassMember &m = f.me->cls->members[size_t(n->member)];
            if (m.kind != ClassMember::Field) {
                ArgBuffer buf(int(args.size()));
                fillArgs(f, args, buf);
                return in->callMember(f.me, n->member, kind, buf, nullptr, &f);
            }
            break;
        }
        case NameExpr::Kind::Dynamic: {
            GlobalVar *g = n->dynamicGlobal(f);
            if (g && g->proc) {
                ArgBuffer buf(int(args.size()));
                fillArgs(f, args, buf);
                return in->callProcedure(g->proc, nullptr, buf);
            }
            break;
        }
        default:
            break;
        }
        // Fast path for reading a local array with up to four subscripts: no ArgBuffer and no
        // per-subscript conversion call for Integer or Long.
        if (args.size() <= 4 && n->kind == NameExpr::Kind::Local && f.argv[n->slot]->isArray()) {
            // An element of a local array: subscripts straight to numbers.
            int32_t subs[4];
            int count = 0;
            for (const ExprPtr &a : args) {
                // An empty subscript, as in `a(1,)`, raises SubscriptOutOfRange.
                if (!a)
                    throwError(Err::SubscriptOutOfRange, n->name);
                const Variant v = a->eval(f);
                subs[count++] = v.type() == Variant::Type::Integer ? v.asInteger()
                    : v.type() == Variant::Type::Long ? v.asLong() : toLong(v);
            }
            const Variant &var = *f.argv[n->slot];
            // Evaluating the subscripts may have run script code that replaced the variable. If it
            // is no longer an array, the numbers already computed go to index, so no subscript is
            // evaluated twice.
            if (var.isArray()) {
                const ArrayData *arr = var.asArray();
                return arr->at(arr->flatIndex(subs, count));
            }
            ArgBuffer buf(count);
            for (int i = 0; i < count; ++i)
                buf.setValue(i, Variant(subs[i]));
            return in->index(var, buf, kind, n->name);
        }
        ArgBuffer buf(int(args.size()));
        fillArgs(f, args, buf);
        Variant *var = n->variable(f);
        // Names without storage, such as constants, are indexed through their constant value.
        if (!var)
            return in->index(n->constant, buf, kind, n->name);
        if (var->isObject()) {
            // Copied so the object outlives any script code that its default member or indexer
            // runs.
            const Variant keep = *var;
            return in->index(keep, buf, kind, n->name);
        }
        return in->index(*var, buf, kind, n->name);
    }
    if (MemberExpr *m = member) {
        const Variant obj = m->object->eval(f);
        ArgBuffer buf(int(args.size()));
        fillArgs(f, args, buf);
        try {
            return in->invokeMember(f, obj, m->lower, kind, buf, nullptr, &m->cache);
        } catch (ScriptError &e) {
            nameTheObject(e, *m);
            throw;
        }
    }
    // Any other target, such as a parenthesised expression, is evaluated and indexed without a
    // name.
    const Variant base = target->eval(f);
    ArgBuffer buf(int(args.size()));
    fillArgs(f, args, buf);
    return in->index(base, buf, kind, QString());
}

// Yields a pointer to an array element so that it can be passed ByRef. Null means pass by value.
// `f()` with no arguments is never an element.
Variant *CallExpr::reference(Frame &f, ArgBuffer &outer)
{
    NameExpr *n = name;
    if (args.empty())
        return nullptr;
    if (!n) {
        // An element of an array held in an array element: a(i)(j).
        auto *inner = dynamic_cast<CallExpr *>(target.get());
        // For `a(i)(j)`, the inner element is found first, and its array is locked into outer.
        Variant *base = inner ? inner->reference(f, outer) : nullptr;
        if (!base || !base->isArray())
            return nullptr;
        ArgBuffer buf(int(args.size()));
        fillValues(f, args, buf);
        // Checked again after the subscripts are evaluated, since that can run script code.
        if (!base->isArray())
            throwError(Err::TypeMismatch);
        const std::vector<int32_t> subs = subscripts(buf);
        ArrayData *a = base->arrayForWrite();
        Variant *element = &a->at(a->flatIndex(subs.data(), int(subs.size())));
        // The lock lasts as long as outer does, so the element pointer stays valid while the call
        // runs.
        outer.lock(a);
        return element;
    }
    // Constants, built-ins and procedures have no elements to point at.
    if (n->kind == NameExpr::Kind::Builtin || n->kind == NameExpr::Kind::Constant)
        return nullptr;
    if (n->kind == NameExpr::Kind::Global && n->global->proc)
        return nullptr;
    if (n->kind == NameExpr::Kind::Dynamic) {
        GlobalVar *g = n->dynamicGlobal(f);
        if (g && g->proc)
            return nullptr;
    }
    Variant *var = n->variable(f);
    // Only arrays yield element references. Objects indexed through default members are passed as
    // values by fillArgs.
    if (!var || !var->isArray())
        return nullptr;
    ArgBuffer buf(int(args.size()));
    fillValues(f, args, buf);
    // Looked up and checked again, because evaluating the subscripts may have run code that
    // changed the variable.
    var = n->variable(f);
    if (!var->isArray())
        throwError(Err::TypeMismatch, n->name);
    const std::vector<int32_t> subs = subscripts(buf);
    ArrayData *a = var->arrayForWrite();
    Variant *element = &a->at(a->flatIndex(subs.data(), int(subs.size())));
    outer.lock(a);
    return element;
}

void CallExpr::assign(Frame &f, Variant v, bool isSet)
{
    Interpreter *in = f.interp;
    const InvokeKind put = isSet ? InvokeKind::PutRef : InvokeKind::Put;
    if (NameExpr *n = name) {
        // Same fast path as invoke: assigning into a local array with up to four subscripts.
        if (args.size() <= 4 && n->kind == NameExpr::Kind::Local && f.argv[n->slot]->isArray()) {
            // An element of a local array: subscripts straight to numbers.
            int32_t subs[4];
            int count = 0;
            for (const ExprPtr &a : args) {
                if (!a)
                    throwError(Err::SubscriptOutOfRange, n->name);
                const Variant s = a->eval(f);
                subs[count++] = s.type() == Variant::Type::Integer ? s.asInteger()
                    : s.type() == Variant::Type::Long ? s.asLong() : toLong(s);
            }
            Variant &var = *f.argv[n->slot];
            if (var.isArray()) {
                ArrayData *arr = var.arrayForWrite();
                arr->at(arr->flatIndex(subs, count)) = std::move(v);
                return;
            }
            // The subscripts changed the variable: no second evaluation.
            if (!var.isObject() || var.isNothing())
                throwError(Err::TypeMismatch, n->name);
            const Variant object = var;
            ArgBuffer buf(count);
            for (int i = 0; i < count; ++i)
                buf.setValue(i, Variant(subs[i]));
            // The variable is now an object, so `o(i) = v` goes to its default property with the
            // subscripts as arguments.
            in->invokeDispatch(object.asObject(), DispIdValue, put, buf, &v);
            return;
        }
        ArgBuffer buf(int(args.size()));
        // Property members take arguments that may be references; fields and variables need
        // subscript values only.
        if (n->kind == NameExpr::Kind::Member) {
            const ClassMember &m = f.me->cls->members[size_t(n->member)];
            if (m.kind != ClassMember::Field) {
                fillArgs(f, args, buf);
                in->callMember(f.me, n->member, put, buf, &v, &f);
                return;
            }
        }
        fillValues(f, args, buf);
        Variant *var = n->variable(f);
        if (!var)
            throwError(Err::IllegalAssignment, n->name);
        if (var->isArray()) {
            assignElement(*var, buf, std::move(v));
            return;
        }
        if (var->isObject()) {
            const Variant keep = *var;
            if (keep.isNothing())
                throwError(Err::ObjectVariableNotSet, n->name);
            in->invokeDispatch(keep.asObject(), DispIdValue, put, buf, &v);
            return;
        }
        throwError(Err::TypeMismatch, n->name);
    }
    if (auto *m = dynamic_cast<MemberExpr *>(target.get())) {
        const Variant obj = m->object->eval(f);
        ArgBuffer buf(int(args.size()));
        fillArgs(f, args, buf);
        Dispatch *d = obj.isObject() ? obj.asObject() : nullptr;
        // The exact class is checked. A script class field holding an array is written in place
        // when it is public or accessed from within the same class. Otherwise `obj.arr(i) = v`
        // goes through invokeMember as a property put.
        if (d && typeid(*d) == typeid(ClassInstance)) {
            auto *inst = static_cast<ClassInstance *>(obj.asObject());
            const int idx = inst->cls->findMember(m->lower);
            if (idx >= 0) {
                const ClassMember &cm = inst->cls->members[size_t(idx)];
                if (cm.kind == ClassMember::Field && (cm.isPublic || (f.me && f.me->cls == inst->cls))
                    && inst->fields[size_t(cm.field)].isArray()) {
                    assignElement(inst->fields[size_t(cm.field)], buf, std::move(v));
                    return;
                }
            }
        }
        try {
            in->invokeMember(f, obj, m->lower, put, buf, &v, &m->cache);
        } catch (ScriptError &e) {
            nameTheObject(e, *m);
            throw;
        }
        return;
    }
    if (dynamic_cast<CallExpr *>(target.get())) {
        // a(i)(j) = v: into the array that is an element of a.
        ArgBuffer holder(0);
        if (Variant *inner = target->reference(f, holder); inner && inner->isArray()) {
            ArgBuffer buf(int(args.size()));
            fillValues(f, args, buf);
            // Checked again, since evaluating the subscripts can run script code.
            if (!inner->isArray())
                throwError(Err::TypeMismatch);
            assignElement(*inner, buf, std::move(v));
            return;
        }
    }
    // Any other target must evaluate to a live object, whose default property receives the value.
    const Variant base = target->eval(f);
    ArgBuffer buf(int(args.size()));
    fillArgs(f, args, buf);
    if (!base.isObject() || base.isNothing())
        throwError(Err::ObjectRequired);
    in->invokeDispatch(base.asObject(), DispIdValue, put, buf, &v);
}

// ------------------------------------------------------------ operators

Variant applyBinary(BinaryExpr::Op op, const Variant &a, const Variant &b, bool aConst, bool bConst)
{
    // The constant flags matter only to comparisons; every other operator ignores them.
    switch (op) {
    case BinaryExpr::Add: return Ops::add(a, b);
    case BinaryExpr::Sub: return Ops::subtract(a, b);
    case BinaryExpr::Mul: return Ops::multiply(a, b);
    case BinaryExpr::Div: return Ops::divide(a, b);
    case BinaryExpr::IntDiv: return Ops::intDivide(a, b);
    case BinaryExpr::Mod: return Ops::modulo(a, b);
    case BinaryExpr::Pow: return Ops::power(a, b);
    case BinaryExpr::Concat: return Ops::concat(a, b);
    case BinaryExpr::Eq: return Ops::compare(Ops::Cmp::Eq, a, b, aConst, bConst);
    case BinaryExpr::Ne: return Ops::compare(Ops::Cmp::Ne, a, b, aConst, bConst);
    case BinaryExpr::Lt: return Ops::compare(Ops::Cmp::Lt, a, b, aConst, bConst);
    case BinaryExpr::Le: return Ops::compare(Ops::Cmp::Le, a, b, aConst, bConst);
    case BinaryExpr::Gt: return Ops::compare(Ops::Cmp::Gt, a, b, aConst, bConst);
    case BinaryExpr::Ge: return Ops::compare(Ops::Cmp::Ge, a, b, aConst, bConst);
    case BinaryExpr::Is: return Variant(Ops::is(a, b));
    case BinaryExpr::And: return Ops::logicalAnd(a, b);
    case BinaryExpr::Or: return Ops::logicalOr(a, b);
    case BinaryExpr::Xor: return Ops::logicalXor(a, b);
    case BinaryExpr::Eqv: return Ops::logicalEqv(a, b);
    case BinaryExpr::Imp: return Ops::logicalImp(a, b);
    }
    return Variant();
}

// Replaces a resolved operand by its value when it is a constant.
static void foldOperand(ExprPtr &e)
{
    // A name resolved to a constant becomes a literal with the same position. A parenthesised
    // literal is unwrapped and keeps its constant flag. Negating a constant numeric literal is
    // folded into a literal, so `-5` counts as a constant.
    if (auto *n = dynamic_cast<NameExpr *>(e.get()); n && n->kind == NameExpr::Kind::Constant) {
        auto *lit = new LiteralExpr(n->constant);
        lit->line = n->line;
        lit->column = n->column;
        e.reset(lit);
    } else if (auto *p = dynamic_cast<ParenExpr *>(e.get())) {
        if (auto *l = dynamic_cast<LiteralExpr *>(p->inner.get()))
            e.reset(new LiteralExpr(l->value, l->constant));
    } else if (auto *u = dynamic_cast<UnaryExpr *>(e.get()); u && u->op == UnaryExpr::Neg) {
        // A negative number literal is still a literal.
        auto *l = dynamic_cast<LiteralExpr *>(u->operand.get());
        if (l && l->constant && l->value.isNumeric()) {
            // If negating raises, the node is left as it was, and the error surfaces when it runs.
            try {
                auto *lit = new LiteralExpr(Ops::negate(l->value));
                lit->line = u->line;
                lit->column = u->column;
                e.reset(lit);
            } catch (const ScriptError &) {
            }
        }
    }
}

void UnaryExpr::resolve(Scope &s)
{
    operand->resolve(s);
    foldOperand(operand);
}

Variant UnaryExpr::eval(Frame &f)
{
    const Variant v = operand->eval(f);
    return op == Neg ? Ops::negate(v) : Ops::logicalNot(v);
}

void BinaryExpr::resolve(Scope &s)
{
    left->resolve(s);
    right->resolve(s);
    foldOperand(left);
    foldOperand(right);
    // Taken after folding, so `-1` or a named constant counts as constant.
    leftConst = left->isConstant();
    rightConst = right->isConstant();
    // Records a local slot, a global or a literal's value, so eval can read the operand without
    // calling its eval.
    const auto direct = [](Expr *e, int &slot, GlobalVar *&global, const Variant *&value) {
        if (auto *n = dynamic_cast<NameExpr *>(e); n && n->kind == NameExpr::Kind::Local)
            slot = n->slot;
        else if (n && n->kind == NameExpr::Kind::Global)
            global = n->global;
        else if (auto *l = dynamic_cast<LiteralExpr *>(e))
            value = &l->value;
    };
    direct(left.get(), leftSlot, leftGlobal, leftValue);
    direct(right.get(), rightSlot, rightGlobal, rightValue);
}

static inline bool isWhole(Variant::Type t)
{
    return t == Variant::Type::Integer || t == Variant::Type::Long;
}

static inline int64_t wholeOf(const Variant &v)
{
    return v.type() == Variant::Type::Integer ? v.asInteger() : v.asLong();
}

static inline double realOf(const Variant &v)
{
    return v.type() == Variant::Type::Double ? v.asDouble() : double(wholeOf(v));
}

// Integer with Integer stays Integer within -32768..32767, otherwise it widens to Long, and beyond
// 32 bits to Double. For example, 30000 + 30000 as Integers gives Long 60000. Products of two
// 32-bit values fit in int64, so none of these sums or products overflow.
static inline Variant fitWhole(int64_t v, bool integer)
{
    if (integer && v >= -32768 && v <= 32767)
        return Variant(int16_t(v));
    if (v >= INT32_MIN && v <= INT32_MAX)
        return Variant(int32_t(v));
    return Variant(double(v));
}

// The hot cases (Integer, Long and Double operands) without the general
// dispatch; the results are typed exactly as Ops types them. False when
// the general path must decide.
static inline bool fastBinary(BinaryExpr::Op op, const Variant &a, const Variant &b, Variant &out)
{
    const Variant::Type ta = a.type(), tb = b.type();
    if (isWhole(ta) && isWhole(tb)) {
        const int64_t l = wholeOf(a), r = wholeOf(b);
        const bool integer = ta == Variant::Type::Integer && tb == Variant::Type::Integer;
        switch (op) {
        case BinaryExpr::Add: out = fitWhole(l + r, integer); return true;
        case BinaryExpr::Sub: out = fitWhole(l - r, integer); return true;
        case BinaryExpr::Mul: out = fitWhole(l * r, integer); return true;
        // `/` always yields a Double. Dividing by zero is left to the general path.
        case BinaryExpr::Div:
            if (r == 0)
                return false;
            out = Variant(double(l) / double(r));
            return true;
        case BinaryExpr::Lt: out = Variant(l < r); return true;
        case BinaryExpr::Le: out = Variant(l <= r); return true;
        case BinaryExpr::Gt: out = Variant(l > r); return true;
        case BinaryExpr::Ge: out = Variant(l >= r); return true;
        case BinaryExpr::Eq: out = Variant(l == r); return true;
        case BinaryExpr::Ne: out = Variant(l != r); return true;
        // Integer division, Mod, power, concatenation, logical operators and Is are always handled
        // by the general path.
        default: return false;
        }
    }
    // Mixing Double with a whole number computes in double.
    if ((ta == Variant::Type::Double || isWhole(ta)) && (tb == Variant::Type::Double || isWhole(tb))) {
        const double l = realOf(a), r = realOf(b);
        double v;
        switch (op) {
        case BinaryExpr::Add: v = l + r; break;
        case BinaryExpr::Sub: v = l - r; break;
        case BinaryExpr::Mul: v = l * r; break;
        case BinaryExpr::Div:
            if (r == 0)
                return false;
            v = l / r;
            break;
        case BinaryExpr::Lt: out = Variant(l < r); return true;
        case BinaryExpr::Le: out = Variant(l <= r); return true;
        case BinaryExpr::Gt: out = Variant(l > r); return true;
        case BinaryExpr::Ge: out = Variant(l >= r); return true;
        case BinaryExpr::Eq: out = Variant(l == r); return true;
        case BinaryExpr::Ne: out = Variant(l != r); return true;
        default: return false;
        }
        // Infinite or NaN results are left to the general path.
        if (!std::isfinite(v))
            return false;
        out = Variant(v);
        return true;
    }
    return false;
}

Variant BinaryExpr::eval(Frame &f)
{
    Variant ta, tb;
    const Variant *a = leftValue;
    // A global holding a procedure must be called, so it falls through to eval. ta and tb keep
    // evaluated values alive while a and b point at them.
    if (leftSlot >= 0)
        a = f.argv[leftSlot];
    else if (leftGlobal && !leftGlobal->proc)
        a = &leftGlobal->value;
    else if (!a)
        a = &(ta = left->eval(f));
    const Variant *b = rightValue;
    if (rightSlot >= 0)
        b = f.argv[rightSlot];
    else if (rightGlobal && !rightGlobal->proc)
        b = &rightGlobal->value;
    else if (!b)
        b = &(tb = right->eval(f));
    Variant out;
    if (fastBinary(op, *a, *b, out))
        return out;
    // The general path may run script code (default members): hold copies.
    const Variant ca = *a, cb = *b;
    return applyBinary(op, ca, cb, leftConst, rightConst);
}

// ------------------------------------------------------------ statements

void AssignStmt::resolve(Scope &s)
{
    target->resolve(s);
    value->resolve(s);
    auto *t = dynamic_cast<NameExpr *>(target.get());
    nameTarget = t;
    if (t && t->kind == NameExpr::Kind::Local)
        localTarget = t->slot;
    // Only Let into a plain local or global qualifies for in-place appending.
    if (isSet || !t || (t->kind != NameExpr::Kind::Local && t->kind != NameExpr::Kind::Global))
        return;
    std::vector<Expr *> parts;
    Expr *e = value.get();
    // `s = s & a & b` parses as ((s & a) & b). The walk collects b and then a, and leaves s at the
    // bottom; the list is reversed to a, b. Any operator other than & in the chain cancels the
    // optimisation.
    while (auto *b = dynamic_cast<BinaryExpr *>(e)) {
        if (b->op != BinaryExpr::Concat)
            return;
        parts.push_back(b->right.get());
        e = b->left.get();
    }
    auto *l = dynamic_cast<NameExpr *>(e);
    // The leftmost operand must be the very target variable.
    if (parts.empty() || !l || l->kind != t->kind || l->slot != t->slot || l->global != t->global)
        return;
    appendParts.assign(parts.rbegin(), parts.rend());
}

Flow AssignStmt::exec(Frame &f)
{
    if (!appendParts.empty()) {
        // Appending to a String in place keeps building a text in a loop
        // linear; the operands are evaluated first, in order, as `&` would.
        auto *t = static_cast<NameExpr *>(target.get());
        Variant *p = t->variable(f);
        if (p && p->isString()) {
            QString tail;
            for (Expr *part : appendParts) {
                const Variant r = part->eval(f);
                // Null parts add nothing. Other non-strings are reduced to their default value and
                // converted to text.
                if (r.isString())
                    tail += r.asString();
                else if (!r.isNull())
                    tail += toString(defaultValue(r));
                // The length is checked after each part, so an oversized tail raises before
                // anything is appended.
                checkStringLength(tail.size());
            }
            // Evaluating the parts may have run code that changed the variable, so it is looked up
            // again.
            p = t->variable(f);
            if (p->isString()) {
                checkStringLength(p->asString().size() + tail.size());
                p->asStringRef().append(tail);
                return Flow::Normal;
            }
            // The target is no longer a String: the general concatenation joins it with the
            // collected tail.
            Variant l = *p;
            *p = Ops::concat(l, Variant(tail));
            return Flow::Normal;
        }
    }
    Variant v = value->eval(f);
    // Set needs an object value. Let of an object stores its default value instead.
    if (isSet) {
        if (!v.isObject())
            throwError(Err::ObjectRequired);
    } else if (v.isObject()) {
        v = defaultValue(v);
    }
    if (localTarget >= 0) {
        *f.argv[localTarget] = std::move(v);
        return Flow::Normal;
    }
    NameExpr *t = nameTarget;
    // A plain global is written directly, skipping assign.
    if (t && t->kind == NameExpr::Kind::Global && !t->global->proc && !t->global->isConst)
        t->global->value = std::move(v);
    else
        target->assign(f, std::move(v), isSet);
    return Flow::Normal;
}

void DimStmt::resolve(Scope &s)
{
    for (Entry &e : entries) {
        e.name->resolve(s);
        for (ExprPtr &d : e.dims)
            d->resolve(s);
    }
}

// Each bound is an upper index, so `Dim a(5)` holds 6 elements and `Dim a(-1)` holds none. A bound
// below -1 raises SubscriptOutOfRange.
static std::vector<int32_t> boundsToCounts(Frame &f, const std::vector<ExprPtr> &dims)
{
    std::vector<int32_t> counts;
    counts.reserve(dims.size());
    for (const ExprPtr &d : dims) {
        const int32_t upper = toLong(d->eval(f));
        if (upper < -1)
            throwError(Err::SubscriptOutOfRange);
        counts.push_back(upper + 1);
    }
    return counts;
}

Flow DimStmt::exec(Frame &f)
{
    for (Entry &e : entries) {
        Variant *p = e.name->variable(f);
        // Names without storage are skipped, and so is an existing array, so a Dim that runs again
        // keeps its array.
        if (!p || p->isArray())
            continue;
        auto *a = new ArrayData(boundsToCounts(f, e.dims));
        // Arrays with bounds are fixed. `Dim a()` makes a dimensionless array that ReDim may later
        // size.
        a->fixed = !e.dims.empty();
        *p = Variant::array(a);
    }
    return Flow::Normal;
}

void ReDimStmt::resolve(Scope &s)
{
    // ReDim declares the variable when nothing else does, Option Explicit
    // or not.
    const bool saved = s.optionExplicit;
    s.optionExplicit = false;
    for (Entry &e : entries)
        e.name->resolve(s);
    s.optionExplicit = saved;
    for (Entry &e : entries) {
        for (ExprPtr &d : e.dims)
            d->resolve(s);
    }
}

Flow ReDimStmt::exec(Frame &f)
{
    for (Entry &e : entries) {
        // The bounds are evaluated before the variable is looked up.
        const std::vector<int32_t> counts = boundsToCounts(f, e.dims);
        Variant *p = e.name->variable(f);
        if (!p)
            throwError(Err::IllegalAssignment, e.name->name);
        if (p->isArray()) {
            if (p->asArray()->fixed || p->asArray()->locks)
                throwError(Err::ArrayFixedOrLocked, e.name->name);
            // Preserve on a dimensionless array, such as one from `Dim a()`, falls through to a
            // fresh array.
            if (preserve && p->asArray()->dimensions() > 0) {
                p->arrayForWrite()->resizePreserving(counts);
                continue;
            }
        }
        *p = Variant::array(new ArrayData(counts));
    }
    return Flow::Normal;
}

Flow EraseStmt::exec(Frame &f)
{
    Variant *p = target->variable(f);
    if (!p || !p->isArray())
        throwError(Err::TypeMismatch, target->name);
    if (p->asArray()->locks)
        throwError(Err::ArrayFixedOrLocked, target->name);
    // Fixed arrays keep their shape with every element reset to Empty. Dynamic arrays become
    // dimensionless.
    if (p->asArray()->fixed) {
        for (Variant &v : p->arrayForWrite()->elements())
            v = Variant();
    } else {
        *p = Variant::array(new ArrayData(std::vector<int32_t>()));
    }
    return Flow::Normal;
}

static void resolveBlock(Block &b, Scope &s)
{
    for (StmtPtr &st : b)
        st->resolve(s);
}

void IfStmt::resolve(Scope &s)
{
    for (Branch &b : branches) {
        b.cond->resolve(s);
        resolveBlock(b.body, s);
    }
    resolveBlock(elseBody, s);
}

Flow IfStmt::exec(Frame &f)
{
    for (Branch &b : branches) {
        bool taken;
        try {
            taken = truthy(b.cond->eval(f));
        } catch (ScriptError &e) {
            // Under On Error Resume Next a failing condition resumes with
            // the next statement: the first one of its block.
            if (!f.resumeNext || e.uncatchable)
                throw;
            f.interp->raiseToErr(e);
            // Taking the branch runs the first statement of its block next.
            taken = true;
        }
        if (taken)
            return f.interp->execBlock(b.body, f);
    }
    return f.interp->execBlock(elseBody, f);
}

void SelectStmt::resolve(Scope &s)
{
    test->resolve(s);
    for (Case &c : cases) {
        for (ExprPtr &v : c.values) {
            v->resolve(s);
            // Folding lets isConstant see case values written as constants or negative literals.
            foldOperand(v);
        }
        resolveBlock(c.body, s);
    }
    resolveBlock(elseBody, s);
}

Flow SelectStmt::exec(Frame &f)
{
    // The test is evaluated once. Case values are evaluated in order, and the first match runs its
    // block. Values after a match are never evaluated.
    const Variant t = test->eval(f);
    const bool testConst = test->isConstant();
    for (Case &c : cases) {
        for (ExprPtr &e : c.values) {
            const Variant v = e->eval(f);
            if (Ops::compare3(t, v, testConst, e->isConstant()) == 0)
                return f.interp->execBlock(c.body, f);
        }
    }
    return f.interp->execBlock(elseBody, f);
}

void ForStmt::resolve(Scope &s)
{
    var->resolve(s);
    from->resolve(s);
    to->resolve(s);
    if (step)
        step->resolve(s);
    resolveBlock(body, s);
}

static Variant loopNumber(const Variant &v)
{
    // Objects are reduced to their default value. Null raises InvalidUseOfNull, strings and Empty
    // become Double, and other non-numbers raise TypeMismatch.
    const Variant d = defaultValue(v);
    if (d.isNull())
        throwError(Err::InvalidUseOfNull);
    if (d.isString() || d.isEmpty())
        return Variant(toDouble(d));
    if (!d.isNumeric())
        throwError(Err::TypeMismatch);
    return d;
}

static inline double numberOf(const Variant &v)
{
    switch (v.type()) {
    case Variant::Type::Integer: return v.asInteger();
    case Variant::Type::Long: return v.asLong();
    case Variant::Type::Double: return v.asDouble();
    default: return toDouble(v);
    }
}

Flow ForStmt::exec(Frame &f)
{
    // Start, end and step are evaluated once, before the loop. The direction is fixed by the
    // step's sign, and a step of 0 counts as upward.
    const Variant start = loopNumber(from->eval(f));
    const Variant end = loopNumber(to->eval(f));
    const Variant stepV = step ? loopNumber(step->eval(f)) : Variant(int16_t(1));
    const double endD = numberOf(end);
    const bool up = numberOf(stepV) >= 0;
    Variant *v = var->variable(f);
    // A target without storage, such as a property member, raises IllegalAssignment.
    if (!v)
        throwError(Err::IllegalAssignment, var->name);
    *v = start;
    // Local and global storage stays put. Other kinds are looked up again each pass, since the
    // body may change where the variable lives.
    const bool local = var->kind == NameExpr::Kind::Local || var->kind == NameExpr::Kind::Global;
    while (true) {
        // For `For i = 1 To 3`, i takes 1, 2 and 3. It then becomes 4, which is past the end, so
        // the loop stops and i stays 4.
        const double cur = numberOf(*v);
        if (up ? cur > endD : cur < endD)
            break;
        const Flow fl = f.interp->execBlock(body, f);
        if (fl == Flow::ExitFor)
            break;
        if (fl != Flow::Normal)
            return fl;
        f.interp->tick();
        if (!local)
            v = var->variable(f);
        Variant next;
        if (fastBinary(BinaryExpr::Add, *v, stepV, next))
            *v = std::move(next);
        else
            *v = Ops::add(*v, stepV);
    }
    return Flow::Normal;
}

void ForEachStmt::resolve(Scope &s)
{
    var->resolve(s);
    collection->resolve(s);
    resolveBlock(body, s);
}

Flow ForEachStmt::exec(Frame &f)
{
    const Variant c = collection->eval(f);
    if (c.isArray()) {
        // The Ref keeps the array alive even if the body reassigns the variable that held it. Each
        // element is assigned with Let semantics.
        const Ref<ArrayData> arr(c.asArray());
        for (size_t i = 0; i < arr->size(); ++i) {
            var->assign(f, arr->at(i), false);
            const Flow fl = f.interp->execBlock(body, f);
            if (fl == Flow::ExitFor)
                break;
            if (fl != Flow::Normal)
                return fl;
            f.interp->tick();
        }
        return Flow::Normal;
    }
    if (!c.isObject() || c.isNothing())
        throwError(Err::NotACollection);
    Ref<Enumerator> en;
    try {
        en = c.asObject()->enumerate();
    } catch (const ScriptError &) {
        throw;
    } catch (const std::exception &e) {
        throw ScriptError(440, QString::fromUtf8(e.what()));
    }
    if (!en)
        throwError(Err::NotACollection);
    Variant item;
    while (en->next(item)) {
        var->assign(f, item, false);
        const Flow fl = f.interp->execBlock(body, f);
        if (fl == Flow::ExitFor)
            break;
        if (fl != Flow::Normal)
            return fl;
        f.interp->tick();
    }
    return Flow::Normal;
}

void DoStmt::resolve(Scope &s)
{
    if (cond)
        cond->resolve(s);
    resolveBlock(body, s);
}

Flow DoStmt::exec(Frame &f)
{
    // Under On Error Resume Next, a failing condition counts as true: a pre-While loop enters its
    // body, while a pre-Until loop stops.
    const auto test = [&]() {
        try {
            return truthy(cond->eval(f));
        } catch (ScriptError &e) {
            if (!f.resumeNext || e.uncatchable)
                throw;
            f.interp->raiseToErr(e);
            return true;
        }
    };
    while (true) {
        if (kind == PreWhile && !test())
            break;
        if (kind == PreUntil && test())
            break;
        const Flow fl = f.interp->execBlock(body, f);
        // While…Wend does not consume an Exit Do. The flow is returned to the enclosing loop.
        if (fl == Flow::ExitDo && !isWend)
            break;
        if (fl != Flow::Normal)
            return fl;
        f.interp->tick();
        if (kind == PostWhile && !test())
            break;
        if (kind == PostUntil && test())
            break;
    }
    return Flow::Normal;
}

void WithStmt::resolve(Scope &s)
{
    object->resolve(s);
    resolveBlock(body, s);
}

Flow WithStmt::exec(Frame &f)
{
    *f.argv[slot] = object->eval(f);
    // The destructor empties the slot on every exit, exceptions included, releasing the object.
    struct Clear {
        Variant *v;
        ~Clear() { *v = Variant(); }
    } clear{f.argv[slot]};
    return f.interp->execBlock(body, f);
}

Flow OnErrorStmt::exec(Frame &f)
{
    // Both forms of On Error set the resume flag and clear Err.
    f.resumeNext = resumeNext;
    f.interp->err()->clear();
    return Flow::Normal;
}

} // namespace VBScript
