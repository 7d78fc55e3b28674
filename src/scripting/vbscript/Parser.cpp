/*
 * Turns VBScript source text into a Program: the Parser walks the token list from tokenize by
 * recursive descent, building statement and expression trees, declaring variables, folding
 * constants and registering procedures and classes on the Program. Scope lives in the pointers
 * m_proc, m_cls, m_numSlots and m_consts, which parseProcedure and parseClass swap and later
 * restore, so slots, locals and constants land in the innermost procedure, class or program. Parse
 * errors are thrown as ScriptError carrying the line and column of a token. The free parseProgram
 * function is the entry point, for a whole script or for a single expression wrapped in a
 * CallStmt; Program::lineText returns one source line by number.
 */
#include "Internal.h"

namespace VBScript {

namespace {

// One instance parses one source text; its state is the token cursor, the current scope pointers,
// and depth and nesting counters that the checks for Exit, With, single-line If and stack depth
// read.
class Parser
{
public:
    // The whole source is tokenized up front. m_numSlots and m_consts start at the program's own
    // counter and table, so top-level With slots and top-level Consts go to the Program until a
    // procedure or class body redirects them.
    Parser(const QString &source, Program *program) : m_tokens(tokenize(source)), m_prog(program)
    {
        m_numSlots = &program->numSlots;
        m_consts = &program->consts;
    }

    // An `Option Explicit` line is accepted only here, before the first statement and after any
    // blank lines; anywhere later, parseStatement rejects Option with error 1042.
    void parseProgram()
    {
        skipNewlines();
        if (isKw(Kw::Option)) {
            advance();
            expectKw(Kw::Explicit, 1002);
            m_prog->optionExplicit = true;
            endStatement();
        }
        while (!atEnd()) {
            parseTopLevel(m_prog->body);
            skipNewlines();
        }
    }

    // Anything left after the expression and trailing line breaks fails with error 1025 at that
    // token, so `1 + 2 x` is rejected rather than evaluated as `1 + 2`.
    ExprPtr parseExpressionOnly()
    {
        skipNewlines();
        ExprPtr e = parseExpr();
        skipNewlines();
        if (!atEnd())
            fail(1025);
        return e;
    }

private:
    // ------------------------------------------------------------ tokens
    const Token &cur() const { return m_tokens[m_pos]; }
    // Lookahead past the end returns the last token, so peek never reads outside the vector.
    const Token &peek(size_t k = 1) const { return m_tokens[std::min(m_pos + k, m_tokens.size() - 1)]; }
    // The cursor never moves past the last token, so once atEnd holds it keeps holding, however
    // often advance is called.
    void advance() { if (m_pos + 1 < m_tokens.size()) ++m_pos; }
    bool atEnd() const { return cur().kind == Token::End; }
    bool isKw(Kw k) const { return cur().kind == Token::Keyword && cur().keyword == k; }
    bool isPunct(char c) const { return cur().kind == Token::Punct && cur().punct == c; }
    bool isNewline() const { return cur().kind == Token::Newline; }
    // A Newline token with punct 0 is a real line break; a nonzero punct marks a ':' separator,
    // which ends a statement but not the line.
    bool isLineEnd() const { return atEnd() || (isNewline() && cur().punct == 0); }
    bool atStatementEnd() const
    {
        // Inside a single-line If, Else and End If also end a statement, so in `If a Then b Else
        // c` the call b stops at Else instead of taking it as an argument.
        return atEnd() || isNewline() || (m_singleLineIf > 0 && (isKw(Kw::Else) || isEndIf())) || isBlockEnd();
    }
    // `End If`, `End Sub`, ... may follow a statement without a separator.
    bool isBlockEnd() const
    {
        // Needs two tokens: End followed by one of the listed keywords. `End With` and `End
        // Select` are not in the list, so a statement before them still needs a line break or ':'.
        if (!isKw(Kw::End) || peek().kind != Token::Keyword)
            return false;
        switch (peek().keyword) {
        case Kw::If: case Kw::Sub: case Kw::Function: case Kw::Property: case Kw::Class:
            return true;
        default:
            return false;
        }
    }
    bool isEndIf() const
    {
        return isKw(Kw::End) && peek().kind == Token::Keyword && peek().keyword == Kw::If;
    }

    // Both are [[noreturn]], so a switch case that ends in fail needs no break or return after it.
    // failAt lets a caller point the error at an earlier token, such as a declared name, instead
    // of where the cursor stands.
    [[noreturn]] void fail(int number) const { failAt(number, cur()); }
    [[noreturn]] void failAt(int number, const Token &t) const
    {
        ScriptError e(number);
        e.line = t.line;
        e.column = t.column;
        e.positioned = true;
        throw e;
    }
    void expectKw(Kw k, int err)
    {
        if (!isKw(k))
            fail(err);
        advance();
    }
    void expectPunct(char c, int err)
    {
        if (!isPunct(c))
            fail(err);
        advance();
    }
    void skipNewlines()
    {
        while (isNewline())
            advance();
    }
    // Fails unless the statement is complete. Only a Newline token, real or ':', is consumed;
    // Else, End If and block ends stay for the enclosing parser to read.
    void endStatement()
    {
        if (!atStatementEnd())
            fail(1025);
        if (isNewline())
            advance();
    }
    // Returns the node it stamps, so a new node can be positioned and wrapped in one expression.
    template<typename N>
    N *at(N *node, const Token &t)
    {
        node->line = t.line;
        node->column = t.column;
        return node;
    }

    // Whether the current token can begin a statement.
    bool startsStatement() const
    {
        // parseSelect uses this to accept a statement on the same line as the Case values; '.'
        // starts a With member and '(' a parenthesised call target.
        if (cur().kind == Token::Identifier)
            return true;
        if (cur().kind == Token::Punct)
            return cur().punct == '.' || cur().punct == '(';
        if (cur().kind != Token::Keyword)
            return false;
        switch (cur().keyword) {
        case Kw::Dim: case Kw::ReDim: case Kw::Const: case Kw::If: case Kw::Select: case Kw::For: case Kw::Do:
        case Kw::While: case Kw::With: case Kw::Exit: case Kw::On: case Kw::Set: case Kw::Call: case Kw::Erase:
        case Kw::Stop: case Kw::Me: case Kw::End:
            return true;
        default:
            return isIdentifierLike();
        }
    }

    bool isIdentifierLike() const
    {
        if (cur().kind == Token::Identifier)
            return true;
        // Words that are keywords only in some places stay usable as names
        // (VBScript reserves Get, Let and Preserve, but not these).
        if (cur().kind != Token::Keyword)
            return false;
        switch (cur().keyword) {
        case Kw::Error: case Kw::Explicit: case Kw::Step: case Kw::Default:
            return true;
        default:
            return false;
        }
    }
    // Returns the name as spelled; callers lower-case it themselves where they look names up.
    QString identifier()
    {
        if (!isIdentifierLike())
            fail(1010);
        QString s = cur().text;
        advance();
        return s;
    }

    // m_depth counts DepthGuard entries, not source nesting levels: one parenthesised group `(x)`
    // passes through parseExpr, parsePrimary, parseChain and the inner parseExpr, so deep nesting
    // hits the 400 limit and fails with Err::OutOfStackSpace.
    void guardDepth()
    {
        if (m_depth > 400)
            fail(Err::OutOfStackSpace);
    }
    // The destructor lowers the count during unwinding too, so a fail thrown deep inside leaves
    // m_depth balanced.
    struct DepthGuard {
        Parser &p;
        explicit DepthGuard(Parser &pp) : p(pp) { ++p.m_depth; p.guardDepth(); }
        ~DepthGuard() { --p.m_depth; }
    };

    // ------------------------------------------------------- declarations
    void declareVariable(const QString &name, const Token &at)
    {
        // Three scopes. At class level, with no procedure open, the name is only checked against
        // existing members; addField registers it. In a procedure it gets the next slot, and a
        // clash with a parameter, local, local Const or a function's own name (held in locals as
        // the result slot) fails with 1041. At top level it is appended to the program's variable
        // list after a case-insensitive check against earlier variables and program constants.
        const QString lower = name.toLower();
        if (m_cls && !m_proc) {
            if (m_cls->index.contains(lower))
                failAt(1041, at);
            return;
        }
        if (m_proc) {
            if (m_proc->locals.contains(lower) || m_proc->consts.contains(lower))
                failAt(1041, at);
            // Locals are numbered after the parameters and any result slot: in `Function F(a)`
            // with a then at 0 and the result at 1, the first Dim takes 2.
            m_proc->locals.insert(lower, (*m_numSlots)++);
            return;
        }
        for (const auto &d : m_prog->variables)
            if (d.name.compare(name, Qt::CaseInsensitive) == 0)
                failAt(1041, at);
        if (m_prog->consts.contains(lower))
            failAt(1041, at);
        m_prog->variables.push_back({name, at.line, at.column});
    }

    void parseTopLevel(Block &out)
    {
        m_operators = 0;
        if (isKw(Kw::Class)) {
            parseClass();
            return;
        }
        if (isKw(Kw::Sub) || isKw(Kw::Function)) {
            parseProcedure(true, false);
            return;
        }
        if (isKw(Kw::Property))
            fail(1048);
        if (isKw(Kw::Public) || isKw(Kw::Private)) {
            const bool isPublic = isKw(Kw::Public);
            advance();
            if (isKw(Kw::Default))
                fail(1048);
            if (isKw(Kw::Sub) || isKw(Kw::Function)) {
                parseProcedure(isPublic, false);
                return;
            }
            if (isKw(Kw::Property))
                fail(1048);
            if (isKw(Kw::Const)) {
                advance();
                parseConstList();
                return;
            }
            parseDimList(out);
            return;
        }
        parseStatement(out);
    }

    // Only arrays produce DimStmt entries: `Dim a, b(3)` declares both names but emits one entry,
    // b with bounds [3], and `Dim a` alone emits no statement at all. `Dim c()` is an array with
    // no bounds. Class-level Dims go to addField instead, so nothing is added to out for them.
    void parseDimList(Block &out)
    {
        auto dim = std::make_unique<DimStmt>();
        at(dim.get(), cur());
        do {
            const Token &t = cur();
            const QString name = identifier();
            DimStmt::Entry entry;
            bool isArray = false;
            if (isPunct('(')) {
                advance();
                isArray = true;
                if (!isPunct(')')) {
                    // The `(advance(), true)` idiom consumes the comma and continues the loop only
                    // when a comma is present.
                    do {
                        entry.dims.push_back(parseExpr());
                    } while (isPunct(',') && (advance(), true));
                }
                expectPunct(')', 1006);
            }
            // Declared only after the bounds are parsed, with the name's token, so a duplicate
            // error points at the name.
            declareVariable(name, t);
            if (m_cls && !m_proc) {
                addField(name, m_memberPublic, entry.dims, t);
            } else if (isArray) {
                entry.name = std::make_unique<NameExpr>(name);
                at(entry.name.get(), t);
                dim->entries.push_back(std::move(entry));
            }
        } while (isPunct(',') && (advance(), true));
        endStatement();
        if (!dim->entries.empty())
            out.push_back(std::move(dim));
    }

    // Evaluates an expression at parse time with the same Ops as at run time. A name resolves from
    // the innermost Const table, then the program's, then builtinConstant; anything else makes the
    // expression non-constant. Both operands count as constants for applyBinary, so string/number
    // comparisons follow the constant rule from Operators.h. A ScriptError raised by an operator
    // makes the fold fail, returning false, rather than the parse. `Is` is never folded.
    bool foldConstant(Expr *e, Variant &out)
    {
        if (auto *l = dynamic_cast<LiteralExpr *>(e)) {
            out = l->value;
            return true;
        }
        if (auto *p = dynamic_cast<ParenExpr *>(e))
            return foldConstant(p->inner.get(), out);
        if (auto *n = dynamic_cast<NameExpr *>(e)) {
            if (m_consts && m_consts->contains(n->lower)) {
                out = m_consts->value(n->lower);
                return true;
            }
            if (m_prog->consts.contains(n->lower)) {
                out = m_prog->consts.value(n->lower);
                return true;
            }
            return builtinConstant(n->lower, out);
        }
        try {
            if (auto *u = dynamic_cast<UnaryExpr *>(e)) {
                Variant v;
                if (!foldConstant(u->operand.get(), v))
                    return false;
                out = u->op == UnaryExpr::Neg ? Ops::negate(v) : Ops::logicalNot(v);
                return true;
            }
            if (auto *b = dynamic_cast<BinaryExpr *>(e)) {
                Variant l, r;
                if (b->op == BinaryExpr::Is || !foldConstant(b->left.get(), l) || !foldConstant(b->right.get(), r))
                    return false;
                out = applyBinary(b->op, l, r, true, true);
                return true;
            }
        } catch (const ScriptError &) {
            return false;
        }
        return false;
    }

    // The value must fold to something that is neither an object nor an array, else 1045 at the
    // name. Constants are entered one by one, so `Const A = 2, B = A * 3` folds B to 6, while a
    // reference to a Const declared later fails to fold. Duplicates are checked against the
    // current scope: procedure locals and constants, class members and constants, or program
    // constants and variables.
    void parseConstList()
    {
        do {
            const Token &t = cur();
            const QString name = identifier();
            expectPunct('=', 1011);
            ExprPtr e = parseExpr();
            Variant v;
            if (!foldConstant(e.get(), v) || v.isObject() || v.isArray())
                failAt(1045, t);
            const QString lower = name.toLower();
            if (m_proc) {
                if (m_proc->locals.contains(lower) || m_proc->consts.contains(lower))
                    failAt(1041, t);
                m_proc->consts.insert(lower, v);
            } else if (m_cls) {
                if (m_cls->index.contains(lower) || m_cls->consts.contains(lower))
                    failAt(1041, t);
                m_cls->consts.insert(lower, v);
            } else {
                if (m_prog->consts.contains(lower))
                    failAt(1041, t);
                for (const auto &d : m_prog->variables)
                    if (d.name.compare(name, Qt::CaseInsensitive) == 0)
                        failAt(1041, t);
                m_prog->consts.insert(lower, v);
            }
        } while (isPunct(',') && (advance(), true));
        endStatement();
    }

    // --------------------------------------------------------- procedures
    void parseProcedure(bool isPublic, bool isDefault)
    {
        // For Property the keyword is skipped here and Get, Let or Set decides the kind; the
        // shared advance below then skips either Sub, Function or that accessor word.
        const Token &start = cur();
        Procedure::Kind kind;
        Kw endKw;
        if (isKw(Kw::Sub)) {
            kind = Procedure::Sub;
            endKw = Kw::Sub;
        } else if (isKw(Kw::Function)) {
            kind = Procedure::Function;
            endKw = Kw::Function;
        } else {
            advance(); // Property
            if (isKw(Kw::Get))
                kind = Procedure::PropertyGet;
            else if (isKw(Kw::Let))
                kind = Procedure::PropertyLet;
            else if (isKw(Kw::Set))
                kind = Procedure::PropertySet;
            else
                fail(1049);
            endKw = Kw::Property;
        }
        advance();
        const Token &nameTok = cur();
        const QString name = identifier();
        auto proc = std::make_unique<Procedure>();
        proc->name = name;
        proc->kind = kind;
        proc->isPublic = isPublic;
        proc->isDefault = isDefault;
        proc->owner = m_cls;
        proc->program = m_prog;
        proc->line = start.line;
        if (isDefault && !isPublic)
            fail(1057);
        // Parameters take slots 0..n-1 in order. ByVal clears byRef; ByRef or no keyword keeps
        // Param's default. A trailing `()` marking an array parameter is accepted and discarded.
        if (isPunct('(')) {
            advance();
            if (!isPunct(')')) {
                do {
                    Param p;
                    if (isKw(Kw::ByVal)) {
                        p.byRef = false;
                        advance();
                    } else if (isKw(Kw::ByRef)) {
                        advance();
                    }
                    const Token &pt = cur();
                    p.name = identifier();
                    if (isPunct('(')) {
                        advance();
                        expectPunct(')', 1006);
                    }
                    const QString lower = p.name.toLower();
                    if (proc->locals.contains(lower))
                        failAt(1041, pt);
                    proc->locals.insert(lower, int(proc->params.size()));
                    proc->params.push_back(p);
                } while (isPunct(',') && (advance(), true));
            }
            expectPunct(')', 1006);
        }
        // A Function or Property Get reserves the slot after the parameters for its result and
        // maps the procedure's name to it unless a parameter already has that name: `Function F(a,
        // b)` gives a=0, b=1, result=2 and numSlots=3.
        proc->numSlots = int(proc->params.size());
        if (kind == Procedure::Function || kind == Procedure::PropertyGet) {
            proc->resultSlot = proc->numSlots++;
            if (!proc->locals.contains(name.toLower()))
                proc->locals.insert(name.toLower(), proc->resultSlot);
        }
        // A Property Let or Set needs at least one parameter, else 1054 at the name.
        if ((kind == Procedure::PropertyLet || kind == Procedure::PropertySet) && proc->params.empty())
            failAt(1054, nameTok);
        // Statements may follow the header on its line.
        if (isNewline())
            advance();

        // The enclosing parse state is saved and reset for the body, so `.x`, Exit Do and Exit For
        // inside a procedure cannot bind to a With or loop around it; parseStatement lets a
        // procedure appear inside top-level blocks. The moved-from With stack is cleared to start
        // from a known empty state.
        Procedure *saveProc = m_proc;
        int *saveSlots = m_numSlots;
        NameMap<Variant> *saveConsts = m_consts;
        std::vector<int> saveWith = std::move(m_withSlots);
        const int saveDo = m_doDepth, saveFor = m_forDepth;
        m_withSlots.clear();
        m_doDepth = m_forDepth = 0;
        m_proc = proc.get();
        m_numSlots = &proc->numSlots;
        m_consts = &proc->consts;
        parseBlock(proc->body);
        // The body must end with End plus the keyword of its own kind; a mismatch fails with 1016,
        // 1015 or 1050 for Sub, Function and Property.
        if (!isKw(Kw::End))
            fail(1014);
        advance();
        if (!isKw(endKw))
            fail(endKw == Kw::Sub ? 1016 : endKw == Kw::Function ? 1015 : 1050);
        advance();
        endStatement();
        m_proc = saveProc;
        m_numSlots = saveSlots;
        m_consts = saveConsts;
        m_withSlots = std::move(saveWith);
        m_doDepth = saveDo;
        m_forDepth = saveFor;

        if (m_cls) {
            addClassProcedure(std::move(proc), nameTok);
        } else {
            // A procedure defined again replaces the earlier definition.
            m_prog->procedures.push_back(std::move(proc));
        }
    }

    // -------------------------------------------------------------- class
    void addField(const QString &name, bool isPublic, const std::vector<ExprPtr> &dims, const Token &t)
    {
        // Fields are numbered in declaration order from numFields. Each bound must fold to a
        // constant (else 1026) and is stored as an element count: `Dim a(3)` inside a class gives
        // fieldDims [4].
        ClassMember m;
        m.name = name;
        m.kind = ClassMember::Field;
        m.isPublic = isPublic;
        m.field = m_cls->numFields++;
        for (const ExprPtr &d : dims) {
            Variant v;
            if (!foldConstant(d.get(), v))
                failAt(1026, t);
            m.fieldDims.push_back(toLong(v) + 1);
        }
        m_cls->index.insert(name.toLower(), int(m_cls->members.size()));
        m_cls->members.push_back(std::move(m));
    }

    void addClassProcedure(std::unique_ptr<Procedure> proc, const Token &t)
    {
        // Class_Initialize and Class_Terminate must be parameterless Subs; they are recorded as
        // the class hooks and are still registered as ordinary members below. The `>= PropertyGet`
        // test relies on the property kinds coming after Sub and Function in Procedure::Kind.
        ClassDef *cls = m_cls;
        const QString lower = proc->name.toLower();
        if (lower == QLatin1String("class_initialize") || lower == QLatin1String("class_terminate")) {
            if (proc->kind != Procedure::Sub)
                failAt(1002, t);
            if (!proc->params.empty())
                failAt(1053, t);
            (lower == QLatin1String("class_initialize") ? cls->initialize : cls->terminate) = proc.get();
        }
        int idx = cls->findMember(lower);
        const bool isProperty = proc->kind >= Procedure::PropertyGet;
        // Get, Let and Set of one name share a single Property member, each accessor allowed once;
        // any other repeated name, such as a Sub and a field, fails with 1041. The member becomes
        // public if any accessor is public.
        if (idx >= 0) {
            ClassMember &m = cls->members[size_t(idx)];
            if (m.kind != ClassMember::Property || !isProperty)
                failAt(1041, t);
            Procedure *&slot = proc->kind == Procedure::PropertyGet ? m.get
                : proc->kind == Procedure::PropertyLet ? m.let : m.set;
            if (slot)
                failAt(1041, t);
            slot = proc.get();
            if (proc->isPublic)
                m.isPublic = true;
        } else {
            ClassMember m;
            m.name = proc->name;
            m.isPublic = proc->isPublic;
            if (isProperty) {
                m.kind = ClassMember::Property;
                (proc->kind == Procedure::PropertyGet ? m.get : proc->kind == Procedure::PropertyLet ? m.let : m.set)
                    = proc.get();
            } else {
                m.kind = ClassMember::Method;
                m.method = proc.get();
            }
            idx = int(cls->members.size());
            cls->index.insert(lower, idx);
            cls->members.push_back(std::move(m));
        }
        // Only one member can be the default, but several accessors of the same property may each
        // be marked Default since they share idx.
        if (proc->isDefault) {
            if (cls->defaultMember >= 0 && cls->defaultMember != idx)
                failAt(1052, t);
            cls->defaultMember = idx;
        }
        // The class owns the procedure; members and hooks keep the raw pointers taken above.
        cls->procedures.push_back(std::move(proc));
    }

    void parseClass()
    {
        // Class names clash case-insensitively. While the body is parsed, m_cls is set and
        // m_consts points at the class's constants, so member Consts and foldConstant see them.
        // Each member takes an optional Public or Private (public when absent), then Default only
        // between Public and a procedure; Dim, or a bare Public/Private list, declares fields with
        // m_memberPublic as their visibility. Procedures consume their own End lines, so the loop
        // sees End only at `End Class`.
        advance();
        const Token &nameTok = cur();
        auto cls = std::make_unique<ClassDef>();
        cls->name = identifier();
        for (const auto &c : m_prog->classes)
            if (c->name.compare(cls->name, Qt::CaseInsensitive) == 0)
                failAt(1041, nameTok);
        endStatement();
        m_cls = cls.get();
        NameMap<Variant> *saveConsts = m_consts;
        m_consts = &cls->consts;
        skipNewlines();
        // parseDimList needs a Block, but class-level Dims route to addField and add nothing to
        // it.
        Block ignored;
        while (!isKw(Kw::End)) {
            if (atEnd())
                fail(1014);
            bool isPublic = true;
            bool isDefault = false;
            bool qualified = false;
            if (isKw(Kw::Public) || isKw(Kw::Private)) {
                isPublic = isKw(Kw::Public);
                qualified = true;
                advance();
                if (isKw(Kw::Default)) {
                    if (!isPublic)
                        fail(1057);
                    isDefault = true;
                    advance();
                }
            }
            if (isKw(Kw::Sub) || isKw(Kw::Function) || isKw(Kw::Property)) {
                parseProcedure(isPublic, isDefault);
            } else if (isDefault) {
                fail(1058);
            } else if (isKw(Kw::Const)) {
                advance();
                parseConstList();
            } else if (isKw(Kw::Dim) || qualified) {
                if (isKw(Kw::Dim))
                    advance();
                m_memberPublic = isPublic;
                parseDimList(ignored);
            } else {
                fail(1002);
            }
            skipNewlines();
        }
        advance();
        expectKw(Kw::Class, 1047);
        endStatement();
        m_cls = nullptr;
        m_consts = saveConsts;
        m_prog->classes.push_back(std::move(cls));
    }

    // --------------------------------------------------------- statements
    // Parses statements up to a block terminator (End, Else, ElseIf, Case,
    // Loop, Next, Wend) or the end of the text; the caller checks which.
    void parseBlock(Block &out)
    {
        // A terminator is left unconsumed for the caller, which checks it is the one it expects.
        // At end of text this returns quietly and the caller's expectKw or End check reports the
        // missing terminator.
        DepthGuard g(*this);
        while (true) {
            skipNewlines();
            if (atEnd())
                return;
            if (cur().kind == Token::Keyword) {
                switch (cur().keyword) {
                case Kw::End: case Kw::Else: case Kw::ElseIf: case Kw::Case: case Kw::Loop:
                case Kw::Next: case Kw::Wend:
                    return;
                default:
                    break;
                }
            }
            parseStatement(out);
        }
    }

    void parseStatement(Block &out)
    {
        // Each statement is chosen by its first token. Sub and Function may appear inside
        // top-level blocks but not in a single-line If; Class and Property also need m_blockDepth
        // 0, so no If, Select, loop or With may enclose them. Error, Explicit, Step and Default
        // start an assignment or call as ordinary names. A stray Next or Loop fails with its own
        // error number.
        m_operators = 0;
        const Token &t = cur();
        if (t.kind == Token::Keyword) {
            switch (t.keyword) {
            case Kw::Dim:
                advance();
                parseDimList(out);
                return;
            case Kw::ReDim: parseReDim(out); return;
            case Kw::Const:
                advance();
                parseConstList();
                return;
            case Kw::If: parseIf(out); return;
            case Kw::Select: parseSelect(out); return;
            case Kw::For: parseFor(out); return;
            case Kw::Do: parseDo(out); return;
            case Kw::While: parseWhile(out); return;
            case Kw::With: parseWith(out); return;
            case Kw::Exit: parseExit(out); return;
            case Kw::On: parseOnError(out); return;
            case Kw::Set: parseAssignOrCall(out, true); return;
            case Kw::Call: parseCallStatement(out); return;
            case Kw::Erase: parseErase(out); return;
            case Kw::Stop:
                advance();
                endStatement();
                return;
            case Kw::Me: parseAssignOrCall(out, false); return;
            case Kw::Public: case Kw::Private:
                if (!m_proc && !m_cls) {
                    parseTopLevel(out);
                    return;
                }
                fail(1002);
            case Kw::Option: fail(1042);
            case Kw::Sub: case Kw::Function:
                // Procedures may be declared inside blocks of the top level;
                // they exist from the start either way.
                if (!m_proc && !m_cls && m_singleLineIf == 0) {
                    parseTopLevel(out);
                    return;
                }
                fail(1002);
            case Kw::Class: case Kw::Property:
                if (!m_proc && !m_cls && m_singleLineIf == 0 && m_blockDepth == 0) {
                    parseTopLevel(out);
                    return;
                }
                fail(1002);
            case Kw::Error: case Kw::Explicit: case Kw::Step: case Kw::Default:
                parseAssignOrCall(out, false);
                return;
            case Kw::Next: fail(1055);
            case Kw::Loop: fail(1038);
            default:
                fail(1024);
            }
        }
        if (t.kind == Token::Identifier || (t.kind == Token::Punct && (t.punct == '.' || t.punct == '('))) {
            parseAssignOrCall(out, false);
            return;
        }
        fail(1024);
    }

    // Counts open compound statements for the Class and Property check in parseStatement; a
    // single-line If counts too.
    struct BlockScope {
        Parser &p;
        explicit BlockScope(Parser &pp) : p(pp) { ++p.m_blockDepth; }
        ~BlockScope() { --p.m_blockDepth; }
    };

    // Whether the parenthesised group at the current token is followed by
    // a member access or a call: `Foo (x).Bar` passes (x).Bar to Foo.
    bool groupContinues() const
    {
        // Scans from the '(' at the cursor to its matching ')' on the same line. True only when
        // that ')' is followed with no space by '.' or '(': `Foo (x).Bar` gives true, `Foo (x) +
        // 1` and `Foo (x)` give false.
        int depth = 0;
        for (size_t i = m_pos; i < m_tokens.size(); ++i) {
            const Token &t = m_tokens[i];
            if (t.kind == Token::Newline || t.kind == Token::End)
                return false;
            if (t.kind != Token::Punct)
                continue;
            if (t.punct == '(') {
                ++depth;
            } else if (t.punct == ')' && --depth == 0) {
                const Token &next = m_tokens[std::min(i + 1, m_tokens.size() - 1)];
                return next.kind == Token::Punct && (next.punct == '.' || next.punct == '(') && !next.spaceBefore;
            }
        }
        return false;
    }

    // Parses a call target: a name, `.name` inside With, Me or a
    // parenthesised expression, followed by any run of `.member` and
    // `(arguments)`. At the head of a statement, a spaced group that a
    // member access follows starts the first argument instead.
    ExprPtr parseChain(size_t *lastParen = nullptr, bool statementHead = false)
    {
        // A `.name` head reads the innermost With slot and fails outside any With. Each '.' or '('
        // counts toward the same per-statement 4000 limit as binary operators. *lastParen holds
        // the token index of the '(' of a trailing call and drops back to 0 after a member access,
        // so a nonzero value means the chain ends in a CallExpr; parseAssignOrCall casts on that
        // basis.
        DepthGuard g(*this);
        const Token &t = cur();
        ExprPtr e;
        if (isPunct('.')) {
            if (m_withSlots.empty())
                fail(Err::InvalidOrUnqualifiedReference);
            advance();
            ExprPtr obj(at(new WithObjectExpr(m_withSlots.back()), t));
            const Token &nt = cur();
            if (nt.kind != Token::Identifier)
                fail(1010);
            advance();
            e.reset(at(new MemberExpr(std::move(obj), nt.text), nt));
        } else if (isKw(Kw::Me)) {
            if (!m_cls)
                fail(1037);
            advance();
            e.reset(at(new MeExpr, t));
        } else if (isPunct('(')) {
            // `(New C).Method`, `(f)(x)`
            advance();
            ExprPtr inner = parseExpr();
            expectPunct(')', 1006);
            e.reset(at(new ParenExpr(std::move(inner)), t));
        } else {
            e.reset(at(new NameExpr(identifier()), t));
        }
        if (lastParen)
            *lastParen = 0;
        while (true) {
            if ((isPunct('.') || isPunct('(')) && ++m_operators > 4000)
                fail(Err::OutOfStackSpace);
            // A member access may start the next line of a continued
            // expression; at a statement's head that is the first argument.
            if (isPunct('.') && (!cur().spaceBefore || (cur().continued && !statementHead))) {
                advance();
                const Token &nt = cur();
                if (nt.kind != Token::Identifier)
                    fail(1010);
                advance();
                e.reset(at(new MemberExpr(std::move(e), nt.text), nt));
                if (lastParen)
                    *lastParen = 0;
            } else if (isPunct('(')) {
                // At a statement head, `Foo (x).Bar` stops here so the group becomes the first
                // argument rather than a call on Foo.
                if (statementHead && cur().spaceBefore && groupContinues())
                    break;
                const size_t parenPos = m_pos;
                const Token &pt = cur();
                advance();
                std::vector<ExprPtr> args = parseArgList(')');
                expectPunct(')', 1006);
                e.reset(at(new CallExpr(std::move(e), std::move(args)), pt));
                if (lastParen)
                    *lastParen = parenPos;
            } else {
                break;
            }
        }
        return e;
    }

    // Arguments up to `close` (not consumed); empty places are nullptr.
    std::vector<ExprPtr> parseArgList(char close)
    {
        // close 0 means arguments without parentheses, ending at the statement end. Empty places
        // become nullptr: `F(, x)` gives [nullptr, x], `F(x, )` gives [x, nullptr], `F()` gives
        // [].
        std::vector<ExprPtr> args;
        if (close && isPunct(close))
            return args;
        if (!close && atStatementEnd())
            return args;
        while (true) {
            if (isPunct(','))
                args.push_back(nullptr);
            else
                args.push_back(parseExpr());
            if (!isPunct(','))
                break;
            advance();
            if ((close && isPunct(close)) || (!close && atStatementEnd())) {
                args.push_back(nullptr);
                break;
            }
        }
        return args;
    }

    void parseAssignOrCall(Block &out, bool isSet)
    {
        // Set skips its keyword, then the target is parsed as a statement head. Set without '='
        // fails with 1011.
        const Token &start = cur();
        if (isSet)
            advance();
        size_t lastParen = 0;
        ExprPtr target = parseChain(&lastParen, true);
        if (isPunct('=')) {
            // `Me = 1` and `Set (1) = x` compile; assigning raises at run time.
            advance();
            ExprPtr value = parseExpr();
            endStatement();
            out.emplace_back(at(new AssignStmt(std::move(target), std::move(value), isSet), start));
            return;
        }
        if (isSet)
            fail(1011);
        if (atStatementEnd()) {
            // A call in parentheses with no other arguments: more than one argument, as in `Foo(a,
            // b)` without Call, fails with 1044 at the statement start, including `Foo(,)`. A
            // target with no trailing call, such as a bare `Foo`, is kept as it is, without a
            // CallExpr around it.
            if (lastParen) {
                auto *call = static_cast<CallExpr *>(target.get());
                if (call->args.size() > 1)
                    failAt(1044, start);
                if (call->args.size() == 1 && call->args[0]) {
                    // `Foo(x)`: the parentheses make x an expression passed by value.
                    ExprPtr arg = std::move(call->args[0]);
                    const int l = arg->line, c = arg->column;
                    call->args[0].reset(new ParenExpr(std::move(arg)));
                    call->args[0]->line = l;
                    call->args[0]->column = c;
                }
            }
            endStatement();
            out.emplace_back(at(new CallStmt(std::move(target)), start));
            return;
        }
        // Arguments without parentheses. When the target ended in a
        // parenthesised group, that group was really the start of the first
        // argument: `Foo (a) + 1, b`.
        if (lastParen) {
            // Only the outermost CallExpr is dropped; its target may still contain earlier calls
            // or members.
            auto *call = static_cast<CallExpr *>(target.get());
            ExprPtr base = std::move(call->target);
            target = std::move(base);
            // Moving the cursor back makes the tokens of the group read again as the start of an
            // expression, so in `Foo (a) + 1, b` the arguments are `(a) + 1` and b.
            m_pos = lastParen;
        }
        std::vector<ExprPtr> args = parseArgList(0);
        endStatement();
        auto *call = at(new CallExpr(std::move(target), std::move(args)), start);
        out.emplace_back(at(new CallStmt(ExprPtr(call)), start));
    }

    void parseCallStatement(Block &out)
    {
        // Unlike the plain statement form, parenthesised arguments keep their number and are not
        // wrapped for by-value passing, so `Call F(a, b)` is valid; `Call F` gets an empty
        // CallExpr so the statement is always a call.
        const Token &start = cur();
        advance();
        ExprPtr target = parseChain();
        endStatement();
        if (!dynamic_cast<CallExpr *>(target.get()))
            target.reset(at(new CallExpr(std::move(target), {}), start));
        out.emplace_back(at(new CallStmt(std::move(target)), start));
    }

    void parseReDim(Block &out)
    {
        // Each entry needs a plain name and at least one bound in parentheses, so `ReDim a()`
        // fails on the ')' and a member such as `o.a` is not accepted. Preserve applies to every
        // entry of the statement.
        auto stmt = std::make_unique<ReDimStmt>();
        at(stmt.get(), cur());
        advance();
        if (isKw(Kw::Preserve)) {
            stmt->preserve = true;
            advance();
        }
        do {
            const Token &t = cur();
            ReDimStmt::Entry e;
            e.name = std::make_unique<NameExpr>(identifier());
            at(e.name.get(), t);
            expectPunct('(', 1005);
            do {
                e.dims.push_back(parseExpr());
            } while (isPunct(',') && (advance(), true));
            expectPunct(')', 1006);
            stmt->entries.push_back(std::move(e));
        } while (isPunct(',') && (advance(), true));
        endStatement();
        out.push_back(std::move(stmt));
    }

    void parseErase(Block &out)
    {
        // Takes exactly one plain name; a comma or a member after it fails in endStatement.
        auto stmt = std::make_unique<EraseStmt>();
        at(stmt.get(), cur());
        advance();
        const Token &t = cur();
        stmt->target = std::make_unique<NameExpr>(identifier());
        at(stmt->target.get(), t);
        endStatement();
        out.push_back(std::move(stmt));
    }

    void parseIf(Block &out)
    {
        // Then followed by a line end, real or ':', selects the block form. In it, after Else only
        // End may follow, so an ElseIf after Else fails with 1014. Otherwise the single-line form
        // reads statements up to Else or the line end, an optional else part, an optional End If
        // on the same line, and then requires a real line end or the end of text.
        BlockScope bs(*this);
        auto stmt = std::make_unique<IfStmt>();
        at(stmt.get(), cur());
        advance();
        IfStmt::Branch first;
        first.cond = parseExpr();
        expectKw(Kw::Then, 1017);
        if (isNewline() || atEnd()) {
            stmt->branches.push_back(std::move(first));
            parseBlock(stmt->branches.back().body);
            while (true) {
                if (isKw(Kw::ElseIf)) {
                    advance();
                    IfStmt::Branch b;
                    b.cond = parseExpr();
                    expectKw(Kw::Then, 1017);
                    stmt->branches.push_back(std::move(b));
                    parseBlock(stmt->branches.back().body);
                } else if (isKw(Kw::Else)) {
                    advance();
                    parseBlock(stmt->elseBody);
                    if (!isKw(Kw::End))
                        fail(1014);
                } else {
                    break;
                }
            }
            if (!isKw(Kw::End))
                fail(1014);
            advance();
            expectKw(Kw::If, 1012);
            endStatement();
        } else {
            stmt->branches.push_back(std::move(first));
            parseSingleLineBody(stmt->branches.back().body);
            if (isKw(Kw::Else)) {
                advance();
                parseSingleLineBody(stmt->elseBody);
            }
            // A single-line If may close with End If on the same line.
            if (isEndIf()) {
                advance();
                advance();
            }
            if (isNewline())
                advance();
            else if (!atEnd())
                fail(1025);
        }
        out.push_back(std::move(stmt));
    }

    // The statements of a single-line If: separated by ':', ended by the
    // line end or by Else.
    void parseSingleLineBody(Block &out)
    {
        // m_singleLineIf makes atStatementEnd stop at Else and End If and makes parseStatement
        // refuse Sub, Function and Class; a nested single-line If raises it again. The ':'
        // separators between statements are skipped here.
        ++m_singleLineIf;
        while (true) {
            if (isKw(Kw::Else) || isLineEnd() || isEndIf())
                break;
            if (isNewline()) { // ':'
                advance();
                continue;
            }
            parseStatementNoEat(out);
            if (isKw(Kw::Else) || isLineEnd() || isEndIf())
                break;
        }
        --m_singleLineIf;
    }

    // parseStatement, but leaves a real line end unconsumed so the
    // single-line If sees where it stops.
    void parseStatementNoEat(Block &out)
    {
        // Statements consume their terminator; step back over a line end so
        // the caller can see it.
        parseStatement(out);
        // A ':' separator stays consumed, so the body loop goes on to the next statement; only a
        // real line break is stepped back over.
        if (m_pos > 0 && m_tokens[m_pos - 1].kind == Token::Newline && m_tokens[m_pos - 1].punct == 0)
            --m_pos;
    }

    void parseSelect(Block &out)
    {
        // Case values are comma-separated expressions and may be followed by a statement on the
        // same line. `Case Else` ends the list of cases, so any Case after it falls to the End
        // Select check and fails. Anything other than Case or End after the test line also fails
        // with 1014.
        BlockScope bs(*this);
        auto stmt = std::make_unique<SelectStmt>();
        at(stmt.get(), cur());
        advance();
        expectKw(Kw::Case, 1021);
        stmt->test = parseExpr();
        endStatement();
        skipNewlines();
        while (isKw(Kw::Case)) {
            advance();
            if (isKw(Kw::Else)) {
                advance();
                if (isNewline())
                    advance();
                stmt->hasElse = true;
                parseBlock(stmt->elseBody);
                break;
            }
            SelectStmt::Case c;
            do {
                c.values.push_back(parseExpr());
            } while (isPunct(',') && (advance(), true));
            // A statement may follow on the same line.
            if (isNewline())
                advance();
            else if (!atEnd() && !startsStatement())
                fail(1025);
            stmt->cases.push_back(std::move(c));
            parseBlock(stmt->cases.back().body);
        }
        if (!isKw(Kw::End))
            fail(1014);
        advance();
        expectKw(Kw::Select, 1022);
        endStatement();
        out.push_back(std::move(stmt));
    }

    std::unique_ptr<NameExpr> loopVariable()
    {
        // Only a plain name qualifies; an element or a member such as `a(1)` or `o.x` fails with
        // 1040.
        const Token &t = cur();
        if (!isIdentifierLike())
            fail(1010);
        auto n = std::make_unique<NameExpr>(identifier());
        at(n.get(), t);
        if (isPunct('(') || isPunct('.'))
            fail(1040);
        return n;
    }

    void parseFor(Block &out)
    {
        // m_forDepth rises only around the body, so Exit For is accepted there and in nested
        // blocks but not in the header expressions. Without Step, stmt->step stays null. For Each
        // and For share the Next check.
        BlockScope bs(*this);
        const Token &start = cur();
        advance();
        if (isKw(Kw::Each)) {
            advance();
            auto stmt = std::make_unique<ForEachStmt>();
            at(stmt.get(), start);
            stmt->var = loopVariable();
            expectKw(Kw::In, 1046);
            stmt->collection = parseExpr();
            endStatement();
            ++m_forDepth;
            parseBlock(stmt->body);
            --m_forDepth;
            expectKw(Kw::Next, 1020);
            endStatement();
            out.push_back(std::move(stmt));
            return;
        }
        auto stmt = std::make_unique<ForStmt>();
        at(stmt.get(), start);
        stmt->var = loopVariable();
        expectPunct('=', 1011);
        stmt->from = parseExpr();
        expectKw(Kw::To, 1013);
        stmt->to = parseExpr();
        if (isKw(Kw::Step)) {
            advance();
            stmt->step = parseExpr();
        }
        endStatement();
        ++m_forDepth;
        parseBlock(stmt->body);
        --m_forDepth;
        expectKw(Kw::Next, 1020);
        endStatement();
        out.push_back(std::move(stmt));
    }

    void parseDo(Block &out)
    {
        // A condition goes either after Do or after Loop, not both; a second one fails with 1025.
        // The Do line must end with a line break, real or ':', and the error number for anything
        // else depends on whether a condition was read.
        BlockScope bs(*this);
        auto stmt = std::make_unique<DoStmt>();
        at(stmt.get(), cur());
        advance();
        if (isKw(Kw::While) || isKw(Kw::Until)) {
            stmt->kind = isKw(Kw::While) ? DoStmt::PreWhile : DoStmt::PreUntil;
            advance();
            stmt->cond = parseExpr();
        }
        if (!isNewline())
            fail(stmt->cond ? 1025 : 1028);
        advance();
        ++m_doDepth;
        parseBlock(stmt->body);
        --m_doDepth;
        expectKw(Kw::Loop, 1019);
        if (isKw(Kw::While) || isKw(Kw::Until)) {
            if (stmt->cond)
                fail(1025);
            stmt->kind = isKw(Kw::While) ? DoStmt::PostWhile : DoStmt::PostUntil;
            advance();
            stmt->cond = parseExpr();
        }
        endStatement();
        out.push_back(std::move(stmt));
    }

    void parseWhile(Block &out)
    {
        // Built as a pre-test DoStmt marked isWend. m_doDepth is not raised, so Exit Do inside
        // While…Wend is accepted only when a Do loop encloses it.
        BlockScope bs(*this);
        auto stmt = std::make_unique<DoStmt>();
        at(stmt.get(), cur());
        advance();
        stmt->kind = DoStmt::PreWhile;
        stmt->isWend = true;
        stmt->cond = parseExpr();
        endStatement();
        parseBlock(stmt->body);
        expectKw(Kw::Wend, 1018);
        endStatement();
        out.push_back(std::move(stmt));
    }

    void parseWith(Block &out)
    {
        // The object gets a fresh slot from the current counter, the procedure's or the program's,
        // and slots are not reused, so each With has its own. Pushing it on m_withSlots makes
        // `.name` in parseChain refer to the innermost With until End With pops it.
        BlockScope bs(*this);
        auto stmt = std::make_unique<WithStmt>();
        at(stmt.get(), cur());
        advance();
        stmt->object = parseExpr();
        endStatement();
        stmt->slot = (*m_numSlots)++;
        m_withSlots.push_back(stmt->slot);
        parseBlock(stmt->body);
        m_withSlots.pop_back();
        if (!isKw(Kw::End))
            fail(1014);
        advance();
        expectKw(Kw::With, 1029);
        endStatement();
        out.push_back(std::move(stmt));
    }

    void parseExit(Block &out)
    {
        // Exit Do and Exit For need an open loop of that kind. Exit Sub, Exit Function and Exit
        // Property must match the current procedure's kind: Exit Property is accepted in Get, Let
        // or Set, Exit Function in a Property Get fails, and all three fail with 1039 at top
        // level.
        const Token &start = cur();
        advance();
        Flow flow;
        if (isKw(Kw::Do)) {
            if (!m_doDepth)
                fail(1039);
            flow = Flow::ExitDo;
        } else if (isKw(Kw::For)) {
            if (!m_forDepth)
                fail(1039);
            flow = Flow::ExitFor;
        } else if (isKw(Kw::Sub) || isKw(Kw::Function) || isKw(Kw::Property)) {
            const Procedure::Kind k = m_proc ? m_proc->kind : Procedure::Sub;
            const bool ok = m_proc
                && ((isKw(Kw::Sub) && k == Procedure::Sub) || (isKw(Kw::Function) && k == Procedure::Function)
                    || (isKw(Kw::Property) && k >= Procedure::PropertyGet));
            if (!ok)
                fail(1039);
            flow = Flow::ExitProc;
        } else {
            fail(1039);
        }
        advance();
        endStatement();
        out.emplace_back(at(new ExitStmt(flow), start));
    }

    void parseOnError(Block &out)
    {
        const Token &start = cur();
        // Only two forms are accepted: `On Error Resume Next` and `On Error GoTo` with a number
        // equal to 0; any other target fails with 1002.
        advance();
        expectKw(Kw::Error, 1002);
        bool resume;
        if (isKw(Kw::Resume)) {
            advance();
            expectKw(Kw::Next, 1002);
            resume = true;
        } else if (isKw(Kw::GoTo)) {
            advance();
            if (cur().kind != Token::Number || toDouble(cur().value) != 0)
                fail(1002);
            advance();
            resume = false;
        } else {
            fail(1002);
        }
        endStatement();
        out.emplace_back(at(new OnErrorStmt(resume), start));
    }

    // -------------------------------------------------------- expressions
    ExprPtr parseExpr() { DepthGuard g(*this); return parseImp(); }

    // m_operators is reset at the start of each statement, so the limit counts binary operators
    // plus the '.' and '(' of call chains within one statement.
    ExprPtr binary(BinaryExpr::Op op, ExprPtr l, ExprPtr r, const Token &t)
    {
        // A run of operators builds a tree as deep as it is long, which
        // evaluation and clean-up walk recursively: keep it bounded.
        if (++m_operators > 4000)
            failAt(Err::OutOfStackSpace, t);
        return ExprPtr(at(new BinaryExpr(op, std::move(l), std::move(r)), t));
    }

    // Precedence runs from loosest to tightest through the functions below: Imp, Eqv, Xor, Or,
    // And, Not, comparisons, &, + and -, Mod, \, * and /, ^, unary signs, primaries. Each loop
    // builds left-associative trees: `a - b - c` is (a - b) - c.
    ExprPtr parseImp()
    {
        ExprPtr e = parseEqv();
        while (isKw(Kw::Imp)) {
            const Token &t = cur();
            advance();
            e = binary(BinaryExpr::Imp, std::move(e), parseEqv(), t);
        }
        return e;
    }
    ExprPtr parseEqv()
    {
        ExprPtr e = parseXor();
        while (isKw(Kw::Eqv)) {
            const Token &t = cur();
            advance();
            e = binary(BinaryExpr::Eqv, std::move(e), parseXor(), t);
        }
        return e;
    }
    ExprPtr parseXor()
    {
        ExprPtr e = parseOr();
        while (isKw(Kw::Xor)) {
            const Token &t = cur();
            advance();
            e = binary(BinaryExpr::Xor, std::move(e), parseOr(), t);
        }
        return e;
    }
    ExprPtr parseOr()
    {
        ExprPtr e = parseAnd();
        while (isKw(Kw::Or)) {
            const Token &t = cur();
            advance();
            e = binary(BinaryExpr::Or, std::move(e), parseAnd(), t);
        }
        return e;
    }
    ExprPtr parseAnd()
    {
        ExprPtr e = parseNot();
        while (isKw(Kw::And)) {
            const Token &t = cur();
            advance();
            e = binary(BinaryExpr::And, std::move(e), parseNot(), t);
        }
        return e;
    }
    ExprPtr parseNot()
    {
        // Not is a prefix operator that may repeat, as in `Not Not x`, and binds looser than
        // comparisons: `Not a = b` is Not (a = b).
        if (isKw(Kw::Not)) {
            DepthGuard g(*this);
            const Token &t = cur();
            advance();
            return ExprPtr(at(new UnaryExpr(UnaryExpr::Not, parseNot()), t));
        }
        return parseCompare();
    }
    ExprPtr parseCompare()
    {
        // The tokenizer gives the two-character comparison operators single punct codes: 'N' maps
        // to Ne, 'L' to Le and 'G' to Ge. Comparisons chain left to right: `a < b < c` compares (a
        // < b) with c. Is is parsed here too.
        ExprPtr e = parseConcat();
        while (true) {
            const Token &t = cur();
            BinaryExpr::Op op;
            if (isKw(Kw::Is))
                op = BinaryExpr::Is;
            else if (t.kind != Token::Punct)
                break;
            else if (t.punct == '=')
                op = BinaryExpr::Eq;
            else if (t.punct == 'N')
                op = BinaryExpr::Ne;
            else if (t.punct == '<')
                op = BinaryExpr::Lt;
            else if (t.punct == 'L')
                op = BinaryExpr::Le;
            else if (t.punct == '>')
                op = BinaryExpr::Gt;
            else if (t.punct == 'G')
                op = BinaryExpr::Ge;
            else
                break;
            advance();
            // `a = Not b` compares a with Not b.
            e = binary(op, std::move(e), isKw(Kw::Not) ? parseNot() : parseConcat(), t);
        }
        return e;
    }
    ExprPtr parseConcat()
    {
        ExprPtr e = parseAdd();
        while (isPunct('&')) {
            const Token &t = cur();
            advance();
            e = binary(BinaryExpr::Concat, std::move(e), parseAdd(), t);
        }
        return e;
    }
    ExprPtr parseAdd()
    {
        ExprPtr e = parseMod();
        while (isPunct('+') || isPunct('-')) {
            const Token &t = cur();
            const auto op = isPunct('+') ? BinaryExpr::Add : BinaryExpr::Sub;
            advance();
            e = binary(op, std::move(e), parseMod(), t);
        }
        return e;
    }
    ExprPtr parseMod()
    {
        ExprPtr e = parseIntDiv();
        while (isKw(Kw::Mod)) {
            const Token &t = cur();
            advance();
            e = binary(BinaryExpr::Mod, std::move(e), parseIntDiv(), t);
        }
        return e;
    }
    ExprPtr parseIntDiv()
    {
        ExprPtr e = parseMul();
        while (isPunct('\\')) {
            const Token &t = cur();
            advance();
            e = binary(BinaryExpr::IntDiv, std::move(e), parseMul(), t);
        }
        return e;
    }
    ExprPtr parseMul()
    {
        ExprPtr e = parseUnary();
        while (isPunct('*') || isPunct('/')) {
            const Token &t = cur();
            const auto op = isPunct('*') ? BinaryExpr::Mul : BinaryExpr::Div;
            advance();
            e = binary(op, std::move(e), parseUnary(), t);
        }
        return e;
    }
    // Unary minus binds tighter than ^ in VBScript: -3^2 is 9.
    ExprPtr parseUnary()
    {
        // ^ is left-associative, so `2 ^ 3 ^ 2` is (2 ^ 3) ^ 2 = 64; each operand may carry its
        // own sign, so `2 ^ -1` is accepted.
        ExprPtr e = parsePowOperand();
        while (isPunct('^')) {
            const Token &t = cur();
            advance();
            e = binary(BinaryExpr::Pow, std::move(e), parsePowOperand(), t);
        }
        return e;
    }
    ExprPtr parsePowOperand()
    {
        // Signs nest through recursion: `--x` becomes Neg(Neg(x)); a leading '+' adds no node.
        if (isPunct('-') || isPunct('+')) {
            DepthGuard g(*this);
            const Token &t = cur();
            const bool neg = isPunct('-');
            advance();
            ExprPtr operand = parsePowOperand();
            if (!neg)
                return operand;
            return ExprPtr(at(new UnaryExpr(UnaryExpr::Neg, std::move(operand)), t));
        }
        return parsePrimary();
    }
    ExprPtr parsePrimary()
    {
        // Literals take their value from the token. Names, Me, '(' and '.' go through parseChain
        // so member accesses and calls attach. New accepts only a class name, with no argument
        // list. fail is [[noreturn]], so no case falls through.
        DepthGuard g(*this);
        const Token &t = cur();
        switch (t.kind) {
        case Token::Number:
        case Token::String:
        case Token::Date:
            advance();
            return ExprPtr(at(new LiteralExpr(t.value), t));
        case Token::Identifier:
            return parseChain();
        case Token::Keyword:
            switch (t.keyword) {
            case Kw::True: advance(); return ExprPtr(at(new LiteralExpr(Variant(true)), t));
            case Kw::False: advance(); return ExprPtr(at(new LiteralExpr(Variant(false)), t));
            case Kw::Empty: advance(); return ExprPtr(at(new LiteralExpr(Variant()), t));
            case Kw::Null: advance(); return ExprPtr(at(new LiteralExpr(Variant::null()), t));
            case Kw::Nothing: advance(); return ExprPtr(at(new LiteralExpr(Variant::nothing(), false), t));
            case Kw::Me: return parseChain();
            case Kw::Error: case Kw::Explicit: case Kw::Step: case Kw::Default:
                return parseChain();
            case Kw::New: {
                advance();
                const QString name = identifier();
                return ExprPtr(at(new NewExpr(name), t));
            }
            default:
                fail(1023);
            }
        case Token::Punct:
            if (t.punct == '(' || t.punct == '.')
                return parseChain();
            fail(1023);
        default:
            fail(1023);
        }
    }

    std::vector<Token> m_tokens;
    size_t m_pos = 0;
    Program *m_prog;
    Procedure *m_proc = nullptr;
    ClassDef *m_cls = nullptr;
    // The counter new slots are taken from: the program's at top level, the open procedure's
    // inside one.
    int *m_numSlots;
    // Innermost Const table, read by foldConstant before the program's.
    NameMap<Variant> *m_consts;
    // Slots of the open With statements, innermost last.
    std::vector<int> m_withSlots;
    int m_doDepth = 0;
    int m_forDepth = 0;
    // Nesting count of single-line If bodies being parsed.
    int m_singleLineIf = 0;
    int m_blockDepth = 0;
    // DepthGuard count checked by guardDepth.
    int m_depth = 0;
    int m_operators = 0; // in the statement being parsed
    // Visibility for the class-level Dim list being parsed, set by parseClass just before
    // parseDimList.
    bool m_memberPublic = true;
};

} // namespace

std::unique_ptr<Program> parseProgram(const QString &source, bool expressionOnly, int firstSlot)
{
    // firstSlot seeds the program's slot counter, so top-level With slots are numbered from it.
    // For expressionOnly the expression becomes a CallStmt as the only body statement. A parse
    // error propagates as ScriptError and the unique_ptr frees the half-built Program.
    auto prog = std::make_unique<Program>();
    prog->source = source;
    prog->numSlots = firstSlot;
    Parser parser(source, prog.get());
    if (expressionOnly) {
        ExprPtr e = parser.parseExpressionOnly();
        auto *stmt = new CallStmt(std::move(e));
        prog->body.emplace_back(stmt);
    } else {
        parser.parseProgram();
    }
    return prog;
}

QString Program::lineText(int line) const
{
    if (line < 1)
        return QString();
    int current = 1;
    qsizetype start = 0;
    for (qsizetype i = 0; i < source.size() && current < line; ++i) {
        if (source[i] == u'\r' || source[i] == u'\n') {
            if (source[i] == u'\r' && i + 1 < source.size() && source[i + 1] == u'\n')
                ++i;
            ++current;
            start = i + 1;
        }
    }
    if (current != line)
        return QString();
    qsizetype end = start;
    while (end < source.size() && source[end] != u'\r' && source[end] != u'\n')
        ++end;
    return source.mid(start, end - start);
}

} // namespace VBScript
