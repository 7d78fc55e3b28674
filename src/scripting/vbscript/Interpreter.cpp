/*
 * Runs parsed VBScript programs and exposes them to a host. Engine::execute, call and evaluate
 * each go through guarded, which starts a run (deadline and stack limit), runs the work, and turns
 * any ScriptError into a ScriptErrorInfo for Err and the host. runGlobal parses, registers names,
 * resolves and then runs a program body in a Frame whose argv points at slot storage.
 * callProcedure builds such frames for procedures, and member access goes through invokeMember,
 * then callMember for script classes or invokeDispatch for other objects. Objects reach the
 * interpreter through the shared InterpreterLink, whose pointer is cleared when the interpreter is
 * destroyed.
 */
#include "Internal.h"
#include "ScriptLocale.h"

#include <pthread.h>

#include <typeinfo>

namespace VBScript {

// Default error source: used by Err.Raise, raiseToErr and guarded when an error carries no source
// of its own.
static const QString kRuntimeSource = QStringLiteral("Microsoft VBScript runtime error");

// ---------------------------------------------------------- ClassInstance

ClassInstance::ClassInstance(std::shared_ptr<InterpreterLink> link, ClassDef *c)
    : cls(c), fields(size_t(c->numFields)), m_link(std::move(link))
{
    // Fields declared with dimensions get their fixed-size array when the instance is built; the
    // other fields stay default Variants.
    for (const ClassMember &m : cls->members) {
        if (m.kind == ClassMember::Field && !m.fieldDims.empty()) {
            auto *a = new ArrayData(m.fieldDims);
            a->fixed = true;
            fields[size_t(m.field)] = Variant::array(a);
        }
    }
}

// Only public members are visible here. The id is the member index plus one, and invoke subtracts
// one to get it back; for example, the member at index 3 gets id 4.
DispId ClassInstance::memberId(const QString &name)
{
    const int m = cls->findMember(lowerName(name));
    if (m < 0 || !cls->members[size_t(m)].isPublic)
        return DispIdUnknown;
    return m + 1;
}

Variant ClassInstance::invoke(DispId id, InvokeKind kind, Arguments &args)
{
    // The link's pointer is cleared by ~Interpreter, so a host still holding this object after
    // that gets ObjectRequired.
    Interpreter *in = m_link->interp;
    if (!in)
        throwError(Err::ObjectRequired);
    int member = id - 1;
    // A default-member call maps to the class's default member, which is negative when the class
    // has none.
    if (id == DispIdValue) {
        member = cls->defaultMember;
        if (member < 0)
            throwError(Err::NoSuchMember);
    }
    if (member < 0 || member >= int(cls->members.size()))
        throwError(Err::NoSuchMember);
    // Arguments are copied into an ArgBuffer, the form callMember takes, and the assigned value
    // (if any) is passed beside them.
    ArgBuffer buf(args.count());
    buf.copyFrom(args);
    const Variant value = args.newValue();
    return in->callMember(this, member, kind, buf, &value, nullptr);
}

// Script class instances offer no enumeration, so a null enumerator is returned.
Ref<Enumerator> ClassInstance::enumerate()
{
    return nullptr;
}

// Runs when the last reference goes. Class_Terminate runs at most once, and only after
// Class_Initialize has finished, while the interpreter exists and is not closing.
void ClassInstance::lastReleased() noexcept
{
    Interpreter *in = m_link->interp;
    // initialized is set only once newObject's Class_Initialize call returns, so an instance whose
    // initializer threw never gets Class_Terminate.
    if (in && cls->terminate && initialized && !terminated && !in->closing) {
        terminated = true;
        addRef(); // alive while Class_Terminate runs
        try {
            ArgBuffer none(0);
            in->callProcedure(cls->terminate, this, none);
        } catch (...) {
            // Errors in Class_Terminate do not reach the code that dropped
            // the last reference.
        }
        // If the count is still above zero after dropping the temporary reference, terminated
        // stays true and a later release just deletes the object.
        if (dropRef() > 0)
            return; // Class_Terminate stored Me somewhere
    }
    delete this;
}

// ------------------------------------------------------------- ProcRef

namespace {

// What GetRef returns: calling its default member calls the procedure.
class ProcRef : public Dispatch
{
public:
    // The shared link lets a reference that outlives its interpreter fail cleanly instead of
    // calling into it.
    ProcRef(std::shared_ptr<InterpreterLink> link, Procedure *p) : m_link(std::move(link)), m_proc(p) {}
    QString typeName() const override { return QStringLiteral("Object"); }
    // No named members: the procedure is reachable only through the default member.
    DispId memberId(const QString &) override { return DispIdUnknown; }
    Variant invoke(DispId id, InvokeKind kind, Arguments &args) override
    {
        Interpreter *in = m_link->interp;
        // Only reading or calling the default member is allowed; assigning to a procedure
        // reference is refused.
        if (!in || id != DispIdValue || kind == InvokeKind::Put || kind == InvokeKind::PutRef)
            throwError(Err::NoSuchMember);
        ArgBuffer buf(args.count());
        buf.copyFrom(args);
        // Called with no Me, like a global procedure; callProcedure checks the argument count.
        return in->callProcedure(m_proc, nullptr, buf);
    }

private:
    std::shared_ptr<InterpreterLink> m_link;
    Procedure *m_proc;
};

} // namespace

Ref<Dispatch> makeProcRef(Interpreter &in, Procedure *p)
{
    return makeRef<ProcRef>(in.link, p);
}

// ------------------------------------------------------------- ErrObject

const void *ErrObject::memberTable() const
{
    // The address of this function-local static is the same for every ErrObject, so a MemberCache
    // entry filled by one Err object applies to any other.
    static const char table = 0;
    return &table;
}

DispId ErrObject::memberId(const QString &name)
{
    // Ids 0 to 6 match the case labels in invoke; lookup is on the lowercased name.
    static const NameMap<DispId> ids = {
        {QStringLiteral("number"), 0}, {QStringLiteral("description"), 1}, {QStringLiteral("source"), 2},
        {QStringLiteral("helpfile"), 3}, {QStringLiteral("helpcontext"), 4}, {QStringLiteral("raise"), 5},
        {QStringLiteral("clear"), 6},
    };
    return ids.value(lowerName(name), DispIdUnknown);
}

// Help file and help context are left as they are.
void ErrObject::set(int n, const QString &d, const QString &s)
{
    number = n;
    description = d;
    source = s;
}

// Properties 0 to 4 are read or written depending on kind, and an assignment returns Empty. Raise
// and Clear cannot be assigned to, so they break out to NoSuchMember.
Variant ErrObject::invoke(DispId id, InvokeKind kind, Arguments &args)
{
    const bool put = kind == InvokeKind::Put || kind == InvokeKind::PutRef;
    switch (id) {
    case 0:
        if (put)
            number = toLong(args.newValue());
        return put ? Variant() : Variant(int32_t(number));
    case 1:
        if (put)
            description = toString(args.newValue());
        return put ? Variant() : Variant(description);
    case 2:
        if (put)
            source = toString(args.newValue());
        return put ? Variant() : Variant(source);
    case 3:
        if (put)
            helpFile = toString(args.newValue());
        return put ? Variant() : Variant(helpFile);
    case 4:
        if (put)
            helpContext = toLong(args.newValue());
        return put ? Variant() : Variant(int32_t(helpContext));
    case 5: {
        if (put)
            break;
        // Positions are number, source, description, help file and help context, so from one to
        // five arguments are accepted.
        args.requireCount(1, 5);
        // An HRESULT in VBScript's own facility is reduced to its low word, so Err.Raise
        // &H800A000D raises 13. Zero is rejected.
        const int n = mapHResult(args.toInt(0));
        if (n == 0)
            throwError(Err::InvalidProcedureCall);
        // What Raise leaves out comes from the values Err still holds,
        // then from the standard ones.
        QString desc = !args.isMissing(2) ? args.string(2) : !description.isEmpty() ? description : errorText(n);
        if (desc.isEmpty())
            desc = QStringLiteral("Unknown runtime error");
        const QString src = !args.isMissing(1) ? args.string(1) : !source.isEmpty() ? source : kRuntimeSource;
        ScriptError e(n, desc, src);
        // Help file and context go onto Err directly. Number, description and source travel in the
        // thrown error, and whoever handles it (raiseToErr or guarded) writes them back into Err.
        if (!args.isMissing(3))
            helpFile = args.string(3);
        if (!args.isMissing(4))
            helpContext = args.toInt(4);
        // Not positioned yet, so execBlock gives it the line of the statement that called Raise.
        throw e;
    }
    case 6:
        if (put)
            break;
        clear();
        return Variant();
    default:
        break;
    }
    // Reached for an assignment to Raise or Clear and for unknown ids.
    throwError(Err::NoSuchMember);
}

// The VBScript error number an HRESULT raised by a script stands for; other
// numbers stay as they are.
int mapHResult(int number)
{
    // The number is made unsigned so that the masks work on negative ints: -2146828275 is
    // 0x800A000D, and its low 16 bits give 13.
    const uint32_t h = uint32_t(number);
    if ((h & 0xFFFF0000u) == 0x800A0000u) // VBScript's own facility
        return int(h & 0xFFFF);
    static const struct { uint32_t hresult; int number; } map[] = {
        {0x80004001, 445}, {0x80004002, 430}, {0x80020001, 430}, {0x80020003, 438}, {0x80020004, 448},
        {0x80020005, 13},  {0x80020006, 438}, {0x80020007, 446}, {0x80020008, 458}, {0x8002000A, 6},
        {0x8002000B, 9},   {0x8002000C, 447}, {0x8002000D, 10},  {0x8002000E, 450}, {0x8002000F, 449},
        {0x80020011, 451}, {0x8002802F, 453}, {0x80028CA0, 13},  {0x80028CA2, 57},  {0x80028CA3, 322},
        {0x80030002, 432}, {0x80030003, 76},  {0x80030004, 67},  {0x80030005, 70},  {0x80030008, 7},
        {0x80030012, 67},  {0x80030013, 70},  {0x8003001D, 57},  {0x8003001E, 57},  {0x80030020, 75},
        {0x80030021, 70},  {0x80030050, 58},  {0x80030070, 61},  {0x800300FC, 53},  {0x80030100, 70},
        {0x80030101, 70},  {0x80030103, 57},  {0x80040154, 429}, {0x800401E3, 429}, {0x800401E6, 432},
        {0x800401EA, 432}, {0x800401F3, 429}, {0x800401F5, 429}, {0x800401FE, 429}, {0x80070005, 70},
        {0x8007000E, 7},   {0x80070057, 5},   {0x800706BA, 462}, {0x80080005, 429},
    };
    // Linear search. A number not in the table, such as a script's own 1000, is returned
    // unchanged.
    for (const auto &m : map)
        if (m.hresult == h)
            return m.number;
    return number;
}

// ----------------------------------------------------------- Interpreter

Interpreter::Interpreter(Engine *e, EngineHost *h)
    : engine(e), host(h), link(std::make_shared<InterpreterLink>()), locale(&ScriptLocale::usEnglish()),
      m_err(makeRef<ErrObject>())
{
    // Objects created later hold this link and reach the interpreter through it until the
    // destructor clears it.
    link->interp = this;
}

Interpreter::~Interpreter()
{
    // Globals are released before closing is set, so their Class_Terminate handlers can still run,
    // within one second in total.
    releaseGlobals(std::chrono::milliseconds(1000));
    // From here on, lastReleased deletes instances without running Class_Terminate.
    closing = true;
    link->interp = nullptr;
}

void Interpreter::releaseGlobals(std::chrono::milliseconds limit)
{
    // Objects still held by globals are released, last defined first, their
    // Class_Terminate running while the engine is intact and under a time
    // limit, so a script cannot stall its engine's destruction.
    beginRun(limit);
    try {
        // Assigning Empty drops each global's reference, which can trigger lastReleased. An error
        // such as the time limit ends the loop, and the globals not yet reached keep their values.
        for (auto it = m_globals.rbegin(); it != m_globals.rend(); ++it)
            it->value = Variant();
    } catch (...) {
    }
    // Paired with beginRun so that the run depth returns to where it was.
    endRun();
}

GlobalVar *Interpreter::addGlobal(const QString &name)
{
    // Names are matched case-insensitively. An existing entry is returned untouched, so it keeps
    // its first spelling, value and kind.
    const QString lower = lowerName(name);
    if (GlobalVar *g = findGlobal(lower))
        return g;
    m_globals.emplace_back();
    GlobalVar *g = &m_globals.back();
    g->name = name;
    m_globalIndex.insert(lower, g);
    return g;
}

void Interpreter::addNamedItem(const QString &name, const Ref<Dispatch> &object)
{
    // A named item replaces any procedure or constant that had the same name.
    GlobalVar *g = addGlobal(name);
    g->proc = nullptr;
    g->isConst = false;
    g->value = Variant(object);
}

void Interpreter::registerProgram(Program &p)
{
    // Check first, so a script refused here leaves no names behind.
    for (const auto &v : p.variables) {
        const GlobalVar *g = findGlobal(lowerName(v.name));
        if (g && (g->proc || g->isConst) && !p.consts.contains(lowerName(v.name))) {
            ScriptError e(1041);
            e.line = v.line;
            e.column = v.column;
            e.positioned = true;
            throw e;
        }
    }
    // Constants first, then variables, then procedures. addGlobal leaves existing entries alone,
    // so re-declaring a variable keeps its current value.
    for (auto it = p.consts.cbegin(); it != p.consts.cend(); ++it) {
        GlobalVar *g = addGlobal(it->first);
        g->isConst = true;
        g->proc = nullptr;
        g->value = it->second;
    }
    for (const auto &v : p.variables)
        addGlobal(v.name);
    // A procedure replaces any earlier procedure or constant of the same name in that global
    // entry. The global keeps a raw pointer, which is why runGlobal keeps programs that define
    // procedures.
    for (const auto &proc : p.procedures) {
        GlobalVar *g = addGlobal(proc->name);
        g->proc = proc.get();
        g->isConst = false;
    }
    for (const auto &c : p.classes)
        classes.insert(lowerName(c->name), c.get());
}

void Interpreter::resolveProgram(Program &p, Procedure *context, ClassDef *contextClass)
{
    // Top-level code counts its slots in the program. When Execute runs inside a procedure, the
    // procedure's locals and constants are used, so new code sees them and adds to them.
    Scope top{this, &p};
    top.numSlots = &p.numSlots;
    top.optionExplicit = p.optionExplicit;
    top.cls = contextClass;
    if (context) {
        top.proc = context;
        top.locals = &context->locals;
        top.consts = &context->consts;
    }
    for (StmtPtr &s : p.body)
        s->resolve(top);
    // Each procedure gets its own scope with its own slot count and locals, and it takes the
    // program's Option Explicit setting.
    const auto resolveProc = [&](Procedure *proc, ClassDef *cls) {
        Scope s{this, &p, proc, cls, &proc->numSlots, &proc->locals, &proc->consts, &proc->implicitLocals,
                p.optionExplicit};
        proc->optionExplicit = p.optionExplicit;
        for (StmtPtr &st : proc->body)
            st->resolve(s);
    };
    for (auto &proc : p.procedures)
        resolveProc(proc.get(), nullptr);
    for (auto &cls : p.classes)
        for (auto &proc : cls->procedures)
            resolveProc(proc.get(), cls.get());
}

// Runs a frame's statements with its own argv.
static void runFrame(Interpreter &in, Program &p, std::vector<Variant *> &ptrs, ClassInstance *me, Procedure *proc)
{
    // The frame has no resumeNext set, so an error in top-level code propagates out of execBlock.
    Frame f{&in, ptrs.data(), me, proc, &p};
    in.execBlock(p.body, f);
}

void Interpreter::runGlobal(const QString &source, const QString &name)
{
    // Any error during parse, registration or resolution becomes a compilation error that carries
    // its source line and name.
    std::unique_ptr<Program> prog;
    try {
        prog = parseProgram(source);
        prog->name = name;
        registerProgram(*prog);
        resolveProgram(*prog, nullptr, nullptr);
    } catch (ScriptError &e) {
        // A throwaway Program is used only for lineText, because prog is null when parsing itself
        // failed.
        Program text;
        text.source = source;
        e.compileError = true;
        e.positioned = true;
        e.sourceLine = text.lineText(e.line);
        e.sourceName = name;
        throw;
    }
    Program *p = prog.get();
    std::unique_ptr<Program> temporary;
    // Programs that define procedures or classes stay in programs, since globals and classes point
    // into them. Plain code is freed when this call returns.
    if (p->procedures.empty() && p->classes.empty())
        temporary = std::move(prog);
    else
        programs.push_back(std::move(prog));
    // Top-level slots live only for this run, and values that must persist are kept in the
    // globals. Frames always read slots through the pointer array, the same way procedure frames
    // do.
    std::vector<Variant> store(size_t(p->numSlots));
    std::vector<Variant *> ptrs(size_t(p->numSlots));
    for (size_t i = 0; i < store.size(); ++i)
        ptrs[i] = &store[i];
    runFrame(*this, *p, ptrs, nullptr, nullptr);
}

// parseProgram, its errors marked as compilation errors.
static std::unique_ptr<Program> compile(const QString &source, bool expressionOnly, int firstSlot)
{
    // positioned is left unset, so when Execute or Eval code fails to compile, the caller's
    // execBlock gives the error the line of the calling statement.
    try {
        return parseProgram(source, expressionOnly, firstSlot);
    } catch (ScriptError &e) {
        e.compileError = true;
        throw;
    }
}

void Interpreter::executeInFrame(Frame &caller, const QString &source)
{
    // At top level, Execute behaves like running a new global script under the caller's program
    // name.
    if (!caller.proc) {
        runGlobal(source, caller.program ? caller.program->name : QString());
        return;
    }
    // Numbering starts after the procedure's slots, so variables that Execute introduces get new
    // slots instead of overwriting existing ones.
    std::unique_ptr<Program> prog = compile(source, false, caller.proc->numSlots);
    prog->name = caller.program->name;
    registerProgram(*prog);
    resolveProgram(*prog, caller.proc, caller.me ? caller.me->cls : nullptr);
    Program *p = prog.get();
    // Code that defines procedures or classes stays; the rest is freed
    // once run, so Execute in a loop does not pile programs up.
    std::unique_ptr<Program> temporary;
    if (p->procedures.empty() && p->classes.empty())
        temporary = std::move(prog);
    else
        programs.push_back(std::move(prog));
    // For example, a procedure with 3 slots whose Execute code declares 2 new variables gives
    // p->numSlots 5: ptrs holds the caller's 3 pointers followed by 2 fresh slots.
    const size_t extra = size_t(p->numSlots - caller.proc->numSlots);
    std::vector<Variant> store(extra);
    std::vector<Variant *> ptrs(caller.argv, caller.argv + caller.proc->numSlots);
    for (Variant &v : store)
        ptrs.push_back(&v);
    Frame f{this, ptrs.data(), caller.me, caller.proc, p};
    // The caller's On Error Resume Next carries over into the executed code.
    f.resumeNext = caller.resumeNext;
    execBlock(p->body, f);
}

Variant Interpreter::evalInFrame(Frame &caller, const QString &source)
{
    // An expression defines nothing, so unlike Execute it is resolved but never registered.
    const int first = caller.proc ? caller.proc->numSlots : 0;
    std::unique_ptr<Program> prog = compile(source, true, first);
    prog->name = caller.program ? caller.program->name : QString();
    if (caller.proc)
        resolveProgram(*prog, caller.proc, caller.me ? caller.me->cls : nullptr);
    else
        resolveProgram(*prog, nullptr, nullptr);
    Program *p = prog.get();
    std::vector<Variant> store(size_t(p->numSlots - first));
    std::vector<Variant *> ptrs;
    if (caller.proc)
        ptrs.assign(caller.argv, caller.argv + first);
    for (Variant &v : store)
        ptrs.push_back(&v);
    Frame f{this, ptrs.data(), caller.me, caller.proc, p};
    // An expression-only parse produces a body whose first statement is a CallStmt wrapping the
    // expression, and that expression is evaluated directly.
    auto *stmt = static_cast<CallStmt *>(p->body.front().get());
    return stmt->expr->eval(f);
}

Flow Interpreter::execBlock(const Block &block, Frame &f)
{
    // Any flow other than Normal, such as an Exit, stops the block and goes back to the enclosing
    // construct.
    for (const StmtPtr &s : block) {
        try {
            try {
                const Flow fl = s->exec(f);
                if (fl != Flow::Normal)
                    return fl;
            } catch (const std::bad_alloc &) {
                // Turned into a ScriptError so that it is positioned and can be handled by Resume
                // Next like any other error.
                throw ScriptError(Err::OutOfMemory);
            }
        } catch (ScriptError &e) {
            // Only the innermost statement positions an error; enclosing blocks keep that
            // position.
            if (!e.positioned) {
                e.positioned = true;
                e.line = s->line;
                e.column = s->column;
                e.sourceLine = f.program->lineText(s->line);
                e.sourceName = f.program->name;
            }
            // Without Resume Next, and for uncatchable errors such as interruption, the error
            // propagates. Otherwise it is recorded in Err and the next statement runs.
            if (!f.resumeNext || e.uncatchable)
                throw;
            raiseToErr(e);
        }
    }
    return Flow::Normal;
}

void Interpreter::raiseToErr(const ScriptError &e)
{
    m_err->set(e.number(), e.description(), e.source().isEmpty() ? kRuntimeSource : e.source());
}

Variant Interpreter::callProcedure(Procedure *p, ClassInstance *me, ArgBuffer &args)
{
    // Arguments must match the parameter count exactly.
    if (args.count() != int(p->params.size()))
        throwError(Err::WrongArgumentCount, p->name);
    checkStack();
    tick();
    // Up to 10 slots use raw stack storage built with placement new. InlineVariables destroys them
    // even when the body throws. With n = 4, four are built and count is 4. With n = 12, heap
    // arrays are used and count stays 0.
    constexpr int Inline = 10;
    const int n = p->numSlots;
    // The frame's variables: only as many as the procedure has are built.
    alignas(Variant) unsigned char inlineStore[Inline * sizeof(Variant)];
    Variant *inlinePtrs[Inline];
    std::unique_ptr<Variant[]> heapStore;
    std::unique_ptr<Variant *[]> heapPtrs;
    Variant *store = reinterpret_cast<Variant *>(inlineStore);
    Variant **ptrs = inlinePtrs;
    struct InlineVariables {
        Variant *v;
        int count;
        ~InlineVariables()
        {
            for (int i = 0; i < count; ++i)
                v[i].~Variant();
        }
    } inlineVariables{store, 0};
    if (n > Inline) {
        heapStore.reset(new Variant[size_t(n)]);
        heapPtrs.reset(new Variant *[size_t(n)]);
        store = heapStore.get();
        ptrs = heapPtrs.get();
    } else {
        for (int i = 0; i < n; ++i)
            new (&store[i]) Variant();
        inlineVariables.count = n;
    }
    // Parameters occupy the first slots. A ByRef parameter given a variable points at the caller's
    // storage, so writes reach the caller. A value the caller passed by reference is copied, a
    // temporary is moved, and a missing argument becomes Empty.
    for (int i = 0; i < args.count(); ++i) {
        if (p->params[size_t(i)].byRef && args.byRef()[i]) {
            ptrs[i] = args.argv()[i];
        } else {
            if (args.byRef()[i])
                store[i] = *args.argv()[i];
            else
                store[i] = std::move(*args.argv()[i]);
            if (store[i].isMissing())
                store[i] = Variant();
            ptrs[i] = &store[i];
        }
    }
    // Locals after the parameters point at the frame's own storage.
    for (int i = args.count(); i < n; ++i)
        ptrs[i] = &store[i];
    // Holds Me for the duration of the call, even if the body drops the last outside reference.
    const Ref<Dispatch> keepMe(me);
    Frame f{this, ptrs, me, p, p->program};
    execBlock(p->body, f);
    // A Function's result slot is moved out; a Sub returns Empty.
    if (p->resultSlot >= 0)
        return std::move(store[p->resultSlot]);
    return Variant();
}

Variant Interpreter::callMember(ClassInstance *inst, int member, InvokeKind kind, ArgBuffer &args,
                                const Variant *value, Frame *)
{
    // Keeps the instance alive while its member runs.
    const Ref<Dispatch> keep(inst);
    const ClassMember &m = inst->cls->members[size_t(member)];
    const bool put = kind == InvokeKind::Put || kind == InvokeKind::PutRef;
    switch (m.kind) {
    case ClassMember::Field: {
        Variant &field = inst->fields[size_t(m.field)];
        if (put) {
            // A plain assignment replaces the field. With arguments, an array field gets an
            // element assignment, for example obj.Arr(1, 2) = v writes subscripts {1, 2}.
            if (args.count() == 0) {
                field = *value;
                return Variant();
            }
            if (field.isArray()) {
                std::vector<int32_t> subs;
                for (int i = 0; i < args.count(); ++i)
                    subs.push_back(toLong(*args.argv()[i]));
                ArrayData *a = field.arrayForWrite();
                a->at(a->flatIndex(subs.data(), int(subs.size()))) = *value;
                return Variant();
            }
            // An object field with arguments forwards the assignment to that object's default
            // member.
            if (field.isObject() && !field.isNothing()) {
                const Variant obj = field;
                return invokeDispatch(obj.asObject(), DispIdValue, kind, args, value);
            }
            throwError(Err::TypeMismatch, m.name);
        }
        // Reading with arguments indexes a copy of the field, so the field cannot change while it
        // is being indexed.
        if (args.count() == 0)
            return field;
        const Variant copy = field;
        return index(copy, args, kind, m.name);
    }
    case ClassMember::Method:
        if (put)
            throwError(Err::IllegalAssignment, m.name);
        return callProcedure(m.method, inst, args);
    case ClassMember::Property: {
        if (!put) {
            if (!m.get)
                throwError(Err::NoSuchMember, m.name);
            if (m.get->params.empty() && args.count() > 0) {
                // `obj.List(2)` on a parameterless property indexes its value.
                ArgBuffer none(0);
                const Variant v = callProcedure(m.get, inst, none);
                return index(v, args, kind, m.name);
            }
            return callProcedure(m.get, inst, args);
        }
        // Set prefers Property Set and assignment prefers Property Let, and each falls back to the
        // other when the preferred one is missing.
        Procedure *p = kind == InvokeKind::PutRef ? m.set : m.let;
        if (!p)
            p = kind == InvokeKind::PutRef ? m.let : m.set;
        if (!p)
            throwError(Err::NoSuchMember, m.name);
        // The assigned value is added as the last argument, so obj.Item(2) = "x" calls Let Item
        // with (2, "x"). ByRef arguments stay by reference.
        ArgBuffer all(args.count() + 1);
        for (int i = 0; i < args.count(); ++i) {
            if (args.byRef()[i])
                all.setRef(i, args.argv()[i]);
            else
                all.setValue(i, *args.argv()[i]);
        }
        all.setValue(args.count(), *value);
        return callProcedure(p, inst, all);
    }
    }
    return Variant();
}

Variant Interpreter::invokeDispatch(Dispatch *d, DispId id, InvokeKind kind, ArgBuffer &args, const Variant *value)
{
    // Exceptions other than ScriptError are mapped: out-of-memory keeps its meaning, and any other
    // std::exception becomes error 440 with its message.
    Arguments a = args.arguments();
    a.setNewValue(value);
    const Ref<Dispatch> keep(d);
    try {
        return d->invoke(id, kind, a);
    } catch (const ScriptError &) {
        throw;
    } catch (const std::bad_alloc &) {
        throw ScriptError(Err::OutOfMemory);
    } catch (const std::exception &e) {
        throw ScriptError(440, QString::fromUtf8(e.what()), QString());
    }
}

Variant Interpreter::invokeMember(Frame &f, const Variant &object, const QString &name, InvokeKind kind,
                                  ArgBuffer &args, const Variant *value, MemberCache *cache)
{
    // The receiver must be an object and not Nothing.
    if (!object.isObject() || object.isNothing())
        throwError(Err::ObjectRequired, name);
    Dispatch *d = object.asObject();
    // Script class instances skip id lookup. A private member is allowed only when the calling
    // code's Me is of the same class.
    if (typeid(*d) == typeid(ClassInstance)) {
        auto *inst = static_cast<ClassInstance *>(d);
        const int m = inst->cls->findMember(name);
        if (m < 0 || (!inst->cls->members[size_t(m)].isPublic && !(f.me && f.me->cls == inst->cls)))
            throwError(Err::NoSuchMember, name);
        return callMember(inst, m, kind, args, value, &f);
    }
    // The cache is keyed by the object's member table. An object that reports no table is never
    // cached, and a hit skips memberId.
    const void *table = d->memberTable();
    if (cache && table && cache->table == table)
        return invokeDispatch(d, cache->id, kind, args, value);
    DispId id;
    try {
        id = d->memberId(name);
    } catch (const ScriptError &) {
        throw;
    } catch (const std::exception &e) {
        throw ScriptError(440, QString::fromUtf8(e.what()), QString());
    }
    // Only successful lookups are cached.
    if (cache && table && id != DispIdUnknown) {
        cache->table = table;
        cache->id = id;
    }
    if (id == DispIdUnknown)
        throwError(Err::NoSuchMember, name);
    return invokeDispatch(d, id, kind, args, value);
}

Variant Interpreter::index(const Variant &v, ArgBuffer &args, InvokeKind kind, const QString &name)
{
    // An array with no arguments yields the whole array. Up to 8 subscripts use a stack buffer,
    // and more use the heap.
    if (v.isArray()) {
        if (args.count() == 0)
            return v;
        int32_t subs[8];
        std::vector<int32_t> many;
        int32_t *s = subs;
        if (args.count() > 8) {
            many.resize(size_t(args.count()));
            s = many.data();
        }
        for (int i = 0; i < args.count(); ++i) {
            const Variant &a = *args.argv()[i];
            // An omitted subscript, as in a(, 1), counts as out of range.
            if (a.isMissing())
                throwError(Err::SubscriptOutOfRange, name);
            s[i] = a.type() == Variant::Type::Long ? a.asLong() : toLong(a);
        }
        const ArrayData *arr = v.asArray();
        return arr->at(arr->flatIndex(s, args.count()));
    }
    // Arguments on an object go to its default member, and Nothing raises ObjectVariableNotSet.
    if (v.isObject()) {
        if (v.isNothing())
            throwError(Err::ObjectVariableNotSet, name);
        return invokeDispatch(v.asObject(), DispIdValue, kind, args, nullptr);
    }
    // A scalar can only be "indexed" with no arguments, which returns it unchanged.
    if (args.count() == 0)
        return v;
    throwError(Err::TypeMismatch, name);
}

Ref<Dispatch> Interpreter::newObject(const QString &className)
{
    const QString lower = lowerName(className);
    // Script classes are looked up first, so a script class named RegExp is used in place of the
    // built-in one.
    if (ClassDef *cls = classes.value(lower, nullptr)) {
        Ref<ClassInstance> inst(new ClassInstance(link, cls));
        if (cls->initialize) {
            ArgBuffer none(0);
            // If Class_Initialize throws, inst is released with initialized still false, so no
            // Class_Terminate runs.
            callProcedure(cls->initialize, inst.get(), none);
        }
        inst->initialized = true;
        return inst;
    }
    if (lower == QLatin1String("regexp"))
        return makeRegExp();
    throwError(Err::ClassNotDefined, className);
}

Ref<Dispatch> Interpreter::createObject(const QString &progId)
{
    // Leading and trailing spaces and case are ignored. Dictionary and RegExp are built in, and
    // anything else is asked of the host.
    const QString lower = progId.trimmed().toLower();
    if (lower == QLatin1String("scripting.dictionary"))
        return makeDictionary();
    if (lower == QLatin1String("vbscript.regexp"))
        return makeRegExp();
    Ref<Dispatch> obj;
    if (host) {
        try {
            obj = host->createObject(progId);
        } catch (const ScriptError &) {
            throw;
        } catch (const std::exception &e) {
            throw ScriptError(440, QString::fromUtf8(e.what()), QString());
        }
    }
    // A missing host, or a host that returns nothing, gives CannotCreateObject.
    if (!obj)
        throwError(Err::CannotCreateObject, progId);
    return obj;
}

void Interpreter::beginRun(std::chrono::milliseconds limit)
{
    // Only the outermost run resets the interrupt flag and the deadline, so nested runs share
    // them.
    if (m_runDepth++ > 0)
        return;
    m_interruptRequested = false;
    // A zero or negative limit means no deadline.
    m_hasDeadline = limit.count() > 0;
    if (m_hasDeadline)
        m_deadline = std::chrono::steady_clock::now() + limit;
    // Stop recursing while a generous margin of the thread's stack is left.
    // Finding the stack is costly for the main thread (it reads the
    // process's memory map), so each thread does it once.
    thread_local const char *const threadLimit = [] {
        const char *l = nullptr;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void *addr = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attr, &addr, &size) == 0 && size > 0)
                l = static_cast<const char *>(addr) + std::min<size_t>(size / 2, 512 * 1024);
            pthread_attr_destroy(&attr);
        }
        return l;
    }();
    // Null when the stack could not be found, and then checkStack does nothing.
    m_stackLimit = threadLimit;
}

void Interpreter::endRun()
{
    --m_runDepth;
}

void Interpreter::checkLimits()
{
    // Marked uncatchable so that On Error Resume Next cannot swallow an interrupt or timeout.
    const bool timedOut = m_hasDeadline && std::chrono::steady_clock::now() > m_deadline;
    if (m_interruptRequested || timedOut) {
        ScriptError e(Err::Interrupted);
        e.uncatchable = true;
        throw e;
    }
}

void Interpreter::checkStack()
{
    // The address of a local shows how deep the stack has grown; falling below the limit means too
    // deep.
    const char marker = 0;
    if (m_stackLimit && &marker < m_stackLimit)
        throwError(Err::OutOfStackSpace);
}

// ---------------------------------------------------------------- Engine

QString ScriptErrorInfo::message() const
{
    // For example, description "Type mismatch" and detail "x" give Type mismatch: 'x'.
    if (detail.isEmpty())
        return description;
    return description + QStringLiteral(": '") + detail + u'\'';
}

EngineHost::~EngineHost() = default;

void EngineHost::reportError(const ScriptErrorInfo &) {}

// The default host shows nothing and returns 1.
int EngineHost::messageBox(const QString &, int, const QString &)
{
    return 1;
}

std::optional<QString> EngineHost::inputBox(const QString &, const QString &, const QString &)
{
    return std::nullopt;
}

Ref<Dispatch> EngineHost::createObject(const QString &)
{
    return nullptr;
}

Engine::Engine(EngineHost *host) : m_interp(std::make_unique<Interpreter>(this, host)), m_host(host) {}

Engine::~Engine()
{
    // Globals are released under the engine's time limit, or one second when none is set, before
    // the interpreter is destroyed.
    m_interp->releaseGlobals(m_timeLimit.count() > 0 ? m_timeLimit : std::chrono::milliseconds(1000));
}

void Engine::addNamedItem(const QString &name, const Ref<Dispatch> &object)
{
    m_interp->addNamedItem(name, object);
}

void Engine::setTimeLimit(std::chrono::milliseconds limit)
{
    m_timeLimit = limit;
}

bool Engine::guarded(const std::function<void()> &fn)
{
    // The run starts before the locale scope, and End's destructor calls endRun however fn exits.
    m_interp->beginRun(m_timeLimit);
    const LocaleScope locale(m_interp->locale);
    struct End {
        Interpreter *in;
        ~End() { in->endRun(); }
    } end{m_interp.get()};
    try {
        try {
            fn();
            return true;
        } catch (const std::bad_alloc &) {
            throw ScriptError(Err::OutOfMemory);
        }
    } catch (const ScriptError &e) {
        ScriptErrorInfo info;
        info.number = e.number();
        info.description = e.description();
        if (info.description.isEmpty())
            info.description = QStringLiteral("Unknown runtime error");
        info.detail = e.detail();
        info.compileError = e.compileError;
        info.source = e.compileError ? QStringLiteral("Microsoft VBScript compilation error")
            : e.source().isEmpty() ? kRuntimeSource : e.source();
        info.line = e.line;
        info.column = e.column;
        info.sourceLine = e.sourceLine;
        info.sourceName = e.sourceName;
        m_lastError = info;
        m_interp->err()->set(e.number(), e.description(), info.source);
        if (m_host)
            m_host->reportError(info);
        return false;
    } catch (const ScriptQuit &q) {
        m_interp->quitCode = q.exitCode;
        return true;
    }
}

bool Engine::execute(const QString &source, const QString &sourceName)
{
    return guarded([&] { m_interp->runGlobal(source, sourceName); });
}

bool Engine::hasProcedure(const QString &name) const
{
    // A name counts only when its global entry is a procedure, not a variable or constant.
    GlobalVar *g = m_interp->findGlobal(name.toLower());
    return g && g->proc;
}

bool Engine::call(const QString &name, const QList<Variant> &args, Variant *result)
{
    return guarded([&] {
        GlobalVar *g = m_interp->findGlobal(name.toLower());
        if (!g || !g->proc)
            throwError(Err::SubOrFunctionNotDefined, name);
        // Host arguments are passed by value, so procedures cannot write back into args.
        ArgBuffer buf(int(args.size()));
        for (int i = 0; i < int(args.size()); ++i)
            buf.setValue(i, args[i]);
        Variant r = m_interp->callProcedure(g->proc, nullptr, buf);
        if (result)
            *result = std::move(r);
    });
}

bool Engine::evaluate(const QString &expression, Variant *result)
{
    return guarded([&] {
        // The outer program exists only to give the frame a name for errors. With no procedure in
        // the frame, the expression gets fresh slots.
        Program outer;
        outer.name = QStringLiteral("eval");
        Frame f{m_interp.get(), nullptr, nullptr, nullptr, &outer};
        Variant r = m_interp->evalInFrame(f, expression);
        if (result)
            *result = std::move(r);
    });
}

std::optional<int> Engine::quitCode() const
{
    // Empty until a script quits.
    return m_interp->quitCode;
}

void Engine::interrupt()
{
    m_interp->interrupt();
}

} // namespace VBScript
