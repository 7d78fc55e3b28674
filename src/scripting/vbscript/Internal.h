#pragma once

// The engine's internal form: the syntax tree the parser builds, annotated
// by the resolver (slots for locals, pre-resolved global and member
// references, folded constants), and the interpreter that walks it.
// Nothing here is part of the engine's public interface.

#include "Dispatch.h"
#include "Engine.h"
#include "Lexer.h"
#include "Operators.h"

#include <QHash>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <optional>
#include <deque>
#include <memory>
#include <vector>

namespace VBScript {

class Interpreter;
class ClassDef;
class ClassInstance;
struct Procedure;
struct Program;
struct Frame;
struct Scope;
struct Builtin;
struct ScriptLocale;

enum class Flow : uint8_t { Normal, ExitDo, ExitFor, ExitProc };

// A global name: a variable, a constant, a procedure or a named item.
struct GlobalVar {
    QString name;
    Variant value;
    Procedure *proc = nullptr;
    bool isConst = false;
};

// The arguments of one call as the interpreter passes them: each slot
// points at the caller's variable (byRef) or at a temporary here.
class ArgBuffer
{
public:
    static constexpr int Inline = 6;
    explicit ArgBuffer(int n);
    ~ArgBuffer();
    ArgBuffer(const ArgBuffer &) = delete;
    ArgBuffer &operator=(const ArgBuffer &) = delete;

    int count() const { return m_n; }
    Variant **argv() { return m_slots; }
    bool *byRef() { return m_byRef; }
    Variant &temp(int i) { return m_temps[i]; }
    void setValue(int i, Variant v) { m_temps[i] = std::move(v); m_slots[i] = &m_temps[i]; m_byRef[i] = false; }
    void setRef(int i, Variant *v) { m_slots[i] = v; m_byRef[i] = true; }
    // Takes over args as they were passed: references stay references,
    // values are copied. The buffer must hold args.count() slots.
    void copyFrom(const Arguments &args)
    {
        for (int i = 0; i < args.count(); ++i) {
            if (args.isByRef(i))
                setRef(i, args.rawSlot(i));
            else
                setValue(i, args[i]);
        }
    }
    // Keeps an array locked (ReDim refuses it) while one of its elements
    // is passed by reference.
    void lock(ArrayData *a);
    Arguments arguments() { return Arguments(m_slots, m_byRef, m_n); }

private:
    int m_n;
    Variant *m_slots_inline[Inline];
    bool m_byRef_inline[Inline];
    alignas(Variant) unsigned char m_temps_inline[Inline * sizeof(Variant)];
    Variant **m_slots;
    bool *m_byRef;
    Variant *m_temps;
    std::unique_ptr<Variant *[]> m_slotsHeap;
    std::unique_ptr<bool[]> m_byRefHeap;
    std::unique_ptr<Variant[]> m_tempsHeap;
    std::vector<ArrayData *> m_locked;
};

// ---------------------------------------------------------------- nodes

struct Node {
    int line = 0;
    int column = 0;
};

struct Expr : Node {
    virtual ~Expr() = default;
    virtual void resolve(Scope &) {}
    virtual Variant eval(Frame &f) = 0;
    // The storage the expression names (a variable or an array element),
    // for passing by reference; nullptr for anything else.
    virtual Variant *reference(Frame &, ArgBuffer &) { return nullptr; }
    virtual void assign(Frame &f, Variant v, bool isSet);
    // The expression used as a statement (`obj.M 1`).
    virtual void call(Frame &f) { eval(f); }
    // A literal or a named constant (compares "hard-typed").
    virtual bool isConstant() const { return false; }
};
using ExprPtr = std::unique_ptr<Expr>;

struct Stmt : Node {
    virtual ~Stmt() = default;
    virtual void resolve(Scope &) {}
    virtual Flow exec(Frame &f) = 0;
};
using StmtPtr = std::unique_ptr<Stmt>;
using Block = std::vector<StmtPtr>;

struct LiteralExpr : Expr {
    explicit LiteralExpr(Variant v, bool constant = true) : value(std::move(v)), constant(constant) {}
    Variant eval(Frame &) override { return value; }
    bool isConstant() const override { return constant; }
    Variant value;
    bool constant;
};

struct NameExpr : Expr {
    enum class Kind : uint8_t { Unresolved, Local, Global, Member, Builtin, Constant, Dynamic };
    NameExpr(QString text) : name(std::move(text)), lower(lowerName(name)) {}
    void resolve(Scope &s) override;
    Variant eval(Frame &f) override;
    Variant *reference(Frame &f, ArgBuffer &) override;
    void assign(Frame &f, Variant v, bool isSet) override;
    void call(Frame &f) override;
    bool isConstant() const override { return kind == Kind::Constant; }

    // The variable behind the name, or nullptr when it names a procedure
    // or a property (then `global`/`member` say which).
    Variant *variable(Frame &f);
    // Resolves a Dynamic name at run time.
    GlobalVar *dynamicGlobal(Frame &f);

    QString name;
    QString lower;
    Kind kind = Kind::Unresolved;
    bool resultSlot = false;     // the function's own name inside it
    bool optionExplicit = false;
    int slot = -1;               // Local, or Dynamic's implicit local
    int member = -1;             // Member index in the class
    GlobalVar *global = nullptr; // Global, Dynamic once found
    const Builtin *builtin = nullptr;
    Variant constant;
};

struct MeExpr : Expr {
    void resolve(Scope &s) override;
    Variant eval(Frame &f) override;
};

struct WithObjectExpr : Expr {
    explicit WithObjectExpr(int slot) : slot(slot) {}
    Variant eval(Frame &f) override;
    int slot;
};

struct NewExpr : Expr {
    explicit NewExpr(QString cls) : className(std::move(cls)) {}
    Variant eval(Frame &f) override;
    QString className;
};

struct ParenExpr : Expr {
    explicit ParenExpr(ExprPtr e) : inner(std::move(e)) {}
    void resolve(Scope &s) override { inner->resolve(s); }
    Variant eval(Frame &f) override { return inner->eval(f); }
    ExprPtr inner;
};

// What a use site learnt of a member name: its id in objects using `table`.
struct MemberCache {
    const void *table = nullptr;
    DispId id = DispIdUnknown;
};

struct MemberExpr : Expr {
    MemberExpr(ExprPtr obj, QString n) : object(std::move(obj)), name(std::move(n)), lower(lowerName(name)) {}
    void resolve(Scope &s) override { object->resolve(s); }
    Variant eval(Frame &f) override;
    void assign(Frame &f, Variant v, bool isSet) override;
    void call(Frame &f) override;
    ExprPtr object;
    QString name;
    QString lower;
    MemberCache cache;
};

struct CallExpr : Expr {
    CallExpr(ExprPtr t, std::vector<ExprPtr> a) : target(std::move(t)), args(std::move(a)) {}
    void resolve(Scope &s) override;
    Variant eval(Frame &f) override { return invoke(f, InvokeKind::Get); }
    Variant *reference(Frame &f, ArgBuffer &buf) override;
    void assign(Frame &f, Variant v, bool isSet) override;
    void call(Frame &f) override { invoke(f, InvokeKind::Call); }
    Variant invoke(Frame &f, InvokeKind kind);
    ExprPtr target;
    std::vector<ExprPtr> args; // nullptr for a left-out argument
    NameExpr *name = nullptr;    // target as a name, once resolved
    MemberExpr *member = nullptr; // target as `obj.member`, once resolved
};

struct UnaryExpr : Expr {
    enum Op : uint8_t { Neg, Not };
    UnaryExpr(Op o, ExprPtr e) : op(o), operand(std::move(e)) {}
    void resolve(Scope &s) override;
    Variant eval(Frame &f) override;
    Op op;
    ExprPtr operand;
};

struct BinaryExpr : Expr {
    enum Op : uint8_t { Add, Sub, Mul, Div, IntDiv, Mod, Pow, Concat, Eq, Ne, Lt, Le, Gt, Ge, Is, And, Or, Xor, Eqv, Imp };
    BinaryExpr(Op o, ExprPtr l, ExprPtr r) : op(o), left(std::move(l)), right(std::move(r)) {}
    void resolve(Scope &s) override;
    Variant eval(Frame &f) override;
    Op op;
    bool leftConst = false, rightConst = false;
    ExprPtr left, right;
    // Operands read in place: a local's slot, a global variable, or a
    // literal's value.
    int leftSlot = -1, rightSlot = -1;
    GlobalVar *leftGlobal = nullptr, *rightGlobal = nullptr;
    const Variant *leftValue = nullptr, *rightValue = nullptr;
};

Variant applyBinary(BinaryExpr::Op op, const Variant &a, const Variant &b, bool aConst, bool bConst);

// ------------------------------------------------------------ statements

struct CallStmt : Stmt {
    explicit CallStmt(ExprPtr e) : expr(std::move(e)) {}
    void resolve(Scope &s) override { expr->resolve(s); }
    Flow exec(Frame &f) override { expr->call(f); return Flow::Normal; }
    ExprPtr expr;
};

struct AssignStmt : Stmt {
    AssignStmt(ExprPtr t, ExprPtr v, bool set) : target(std::move(t)), value(std::move(v)), isSet(set) {}
    void resolve(Scope &s) override;
    Flow exec(Frame &f) override;
    ExprPtr target, value;
    bool isSet;
    // For `x = x & a & b` on a plain variable: a, b (appended in place).
    std::vector<Expr *> appendParts;
    int localTarget = -1; // the slot, when the target is a local variable
    NameExpr *nameTarget = nullptr; // the target, when it is a plain name
};

struct DimStmt : Stmt {
    struct Entry { std::unique_ptr<NameExpr> name; std::vector<ExprPtr> dims; };
    void resolve(Scope &s) override;
    Flow exec(Frame &f) override;
    std::vector<Entry> entries;
};

struct ReDimStmt : Stmt {
    struct Entry { std::unique_ptr<NameExpr> name; std::vector<ExprPtr> dims; };
    void resolve(Scope &s) override;
    Flow exec(Frame &f) override;
    std::vector<Entry> entries;
    bool preserve = false;
};

struct EraseStmt : Stmt {
    void resolve(Scope &s) override { target->resolve(s); }
    Flow exec(Frame &f) override;
    std::unique_ptr<NameExpr> target;
};

struct IfStmt : Stmt {
    struct Branch { ExprPtr cond; Block body; };
    void resolve(Scope &s) override;
    Flow exec(Frame &f) override;
    std::vector<Branch> branches;
    Block elseBody;
};

struct SelectStmt : Stmt {
    struct Case { std::vector<ExprPtr> values; Block body; };
    void resolve(Scope &s) override;
    Flow exec(Frame &f) override;
    ExprPtr test;
    std::vector<Case> cases;
    Block elseBody;
    bool hasElse = false;
};

struct ForStmt : Stmt {
    void resolve(Scope &s) override;
    Flow exec(Frame &f) override;
    std::unique_ptr<NameExpr> var;
    ExprPtr from, to, step;
    Block body;
};

struct ForEachStmt : Stmt {
    void resolve(Scope &s) override;
    Flow exec(Frame &f) override;
    std::unique_ptr<NameExpr> var;
    ExprPtr collection;
    Block body;
};

struct DoStmt : Stmt {
    enum Kind : uint8_t { Plain, PreWhile, PreUntil, PostWhile, PostUntil };
    void resolve(Scope &s) override;
    Flow exec(Frame &f) override;
    Kind kind = Plain;
    bool isWend = false;
    ExprPtr cond;
    Block body;
};

struct ExitStmt : Stmt {
    explicit ExitStmt(Flow fl) : flow(fl) {}
    Flow exec(Frame &) override { return flow; }
    Flow flow;
};

struct WithStmt : Stmt {
    void resolve(Scope &s) override;
    Flow exec(Frame &f) override;
    ExprPtr object;
    int slot = -1;
    Block body;
};

struct OnErrorStmt : Stmt {
    explicit OnErrorStmt(bool resume) : resumeNext(resume) {}
    Flow exec(Frame &f) override;
    bool resumeNext;
};

struct NopStmt : Stmt {
    Flow exec(Frame &) override { return Flow::Normal; }
};

// ------------------------------------------------------------- runtime

struct Param {
    QString name;
    bool byRef = true;
};

struct Procedure {
    enum Kind : uint8_t { Sub, Function, PropertyGet, PropertyLet, PropertySet };
    QString name;
    Kind kind = Sub;
    std::vector<Param> params;
    Block body;
    NameMap<int> locals;     // lower-case name -> slot
    NameMap<Variant> consts; // lower-case name -> value
    NameMap<int> implicitLocals; // undeclared names, when no global has them
    int numSlots = 0;
    int resultSlot = -1;
    ClassDef *owner = nullptr;
    Program *program = nullptr;
    bool isPublic = true;
    bool isDefault = false;
    bool optionExplicit = false;
    int line = 0;
};

struct ClassMember {
    enum Kind : uint8_t { Field, Method, Property };
    QString name;
    Kind kind = Field;
    bool isPublic = true;
    int field = -1;
    std::vector<int32_t> fieldDims; // Dim a(3) in a class: a fixed array per instance
    Procedure *method = nullptr, *get = nullptr, *let = nullptr, *set = nullptr;
};

class ClassDef
{
public:
    QString name;
    std::vector<ClassMember> members;
    NameMap<int> index; // lower-case name -> member
    NameMap<Variant> consts;
    int numFields = 0;
    int defaultMember = -1;
    Procedure *initialize = nullptr;
    Procedure *terminate = nullptr;
    std::vector<std::unique_ptr<Procedure>> procedures;
    int findMember(const QString &lower) const { return index.value(lower, -1); }
};

// The interpreter's link to itself that outlives it: objects a host keeps
// after the engine is gone find it cleared.
struct InterpreterLink {
    Interpreter *interp = nullptr;
};

class ClassInstance : public Dispatch
{
public:
    ClassInstance(std::shared_ptr<InterpreterLink> link, ClassDef *cls);
    QString typeName() const override { return cls->name; }
    DispId memberId(const QString &name) override;
    Variant invoke(DispId id, InvokeKind kind, Arguments &args) override;
    Ref<Enumerator> enumerate() override;

    ClassDef *cls;
    std::vector<Variant> fields;
    bool initialized = false;
    bool terminated = false;

protected:
    void lastReleased() noexcept override;

private:
    std::shared_ptr<InterpreterLink> m_link;
};

struct Program {
    QString name;
    QString source;
    Block body;
    int numSlots = 0;
    bool optionExplicit = false;
    std::vector<std::unique_ptr<Procedure>> procedures;
    std::vector<std::unique_ptr<ClassDef>> classes;
    // Top-level declarations, registered as globals before the body runs.
    struct GlobalDecl { QString name; int line; int column; };
    std::vector<GlobalDecl> variables;
    NameMap<Variant> consts;
    QString lineText(int line) const;
};

struct Frame {
    Interpreter *interp;
    Variant **argv;
    ClassInstance *me;
    Procedure *proc;
    Program *program;
    bool resumeNext = false;
};

// What names resolve against while a program is being resolved.
struct Scope {
    Interpreter *interp;
    Program *program;
    Procedure *proc = nullptr;   // nullptr at top level
    ClassDef *cls = nullptr;
    int *numSlots = nullptr;     // the frame being laid out
    NameMap<int> *locals = nullptr;
    NameMap<Variant> *consts = nullptr;
    NameMap<int> *implicit = nullptr;
    bool optionExplicit = false;
    int allocSlot() { return (*numSlots)++; }
};

using BuiltinFn = Variant (*)(Frame &f, Variant *args, int n);
struct Builtin {
    const char *name;
    int minArgs;
    int maxArgs; // -1: any number
    BuiltinFn fn;
};
const Builtin *findBuiltin(const QString &lower);
bool builtinConstant(const QString &lower, Variant &out);

// Parses a whole script into a program (procedures and classes included).
// Raises ScriptError with position for compilation errors.
std::unique_ptr<Program> parseProgram(const QString &source, bool expressionOnly = false, int firstSlot = 0);

class ErrObject;

// The VBScript error number for an HRESULT a script raises (&H8007000E is
// 7, Out of memory); other numbers are returned unchanged.
int mapHResult(int number);

class Interpreter
{
public:
    Interpreter(Engine *engine, EngineHost *host);
    ~Interpreter();

    // Compiles and runs a script's top level at global scope.
    void runGlobal(const QString &source, const QString &name);
    // Execute / Eval from inside a running script: local names of the
    // calling frame stay visible.
    void executeInFrame(Frame &caller, const QString &source);
    Variant evalInFrame(Frame &caller, const QString &source);

    Variant callProcedure(Procedure *p, ClassInstance *me, ArgBuffer &args);
    Variant callMember(ClassInstance *inst, int member, InvokeKind kind, ArgBuffer &args,
                       const Variant *value, Frame *caller);
    Variant invokeMember(Frame &f, const Variant &object, const QString &name, InvokeKind kind,
                         ArgBuffer &args, const Variant *value, MemberCache *cache = nullptr);
    // `v(args)` on a value: an array element or the object's default member.
    Variant index(const Variant &v, ArgBuffer &args, InvokeKind kind, const QString &name);
    Variant invokeDispatch(Dispatch *d, DispId id, InvokeKind kind, ArgBuffer &args, const Variant *value);
    Ref<Dispatch> newObject(const QString &className);
    Ref<Dispatch> createObject(const QString &progId);

    GlobalVar *findGlobal(const QString &lower) const { return m_globalIndex.value(lower, nullptr); }
    GlobalVar *addGlobal(const QString &name);
    void addNamedItem(const QString &name, const Ref<Dispatch> &object);

    Flow execBlock(const Block &block, Frame &f);
    void raiseToErr(const ScriptError &e);
    ErrObject *err() const { return m_err.get(); }

    void beginRun(std::chrono::milliseconds limit);
    void releaseGlobals(std::chrono::milliseconds limit);
    void endRun();
    void tick()
    {
        if (++m_ticks & 0x3FF)
            return;
        checkLimits();
    }
    void checkLimits();
    void checkStack();
    void interrupt() { m_interruptRequested = true; }

    Engine *engine;
    EngineHost *host;
    std::shared_ptr<InterpreterLink> link;
    NameMap<ClassDef *> classes;
    std::vector<std::unique_ptr<Program>> programs;
    bool closing = false;
    double rndSeed = 327680; // Rnd's generator state
    double lastRnd = 0;
    bool haveLastRnd = false;
    const ScriptLocale *locale; // SetLocale's choice
    std::optional<int> quitCode;

private:
    void resolveProgram(Program &p, Procedure *context, ClassDef *contextClass);
    void registerProgram(Program &p);

    std::deque<GlobalVar> m_globals;
    NameMap<GlobalVar *> m_globalIndex;
    Ref<ErrObject> m_err;
    int m_runDepth = 0;
    uint32_t m_ticks = 0;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_hasDeadline = false;
    std::atomic<bool> m_interruptRequested{false};
    const char *m_stackLimit = nullptr;
};

// The Err object.
class ErrObject : public Dispatch
{
public:
    QString typeName() const override { return QStringLiteral("ErrObject"); }
    DispId memberId(const QString &name) override;
    Variant invoke(DispId id, InvokeKind kind, Arguments &args) override;
    const void *memberTable() const override;
    void set(int number, const QString &description, const QString &source);
    void clear() { set(0, QString(), QString()); helpFile.clear(); helpContext = 0; }
    int number = 0;
    QString description, source, helpFile;
    int helpContext = 0;
};

Ref<Dispatch> makeDictionary();
Ref<Dispatch> makeRegExp();

} // namespace VBScript
