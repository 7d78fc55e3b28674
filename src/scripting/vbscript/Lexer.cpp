/*
 * Turns VBScript source text into a flat vector of Tokens in one forward pass. tokenize runs a
 * Lexer over the source. Its run loop skips blanks and line continuations, stamps each token with
 * line, column and offset, then dispatches on the first character to words, bracketed names,
 * numbers, radix literals, strings, dates or punctuation. Words are classed through keywordOf
 * after case folding with lowerName, except right after a member dot. Errors are thrown as
 * positioned ScriptErrors at the offending token. When nothing is thrown, the vector ends with
 * exactly one End token.
 */
#include "Lexer.h"

#include "DateTime.h"
#include "ScriptError.h"
#include "ScriptLocale.h"

#include <QHash>

#include <unordered_map>

#include <cmath>

namespace VBScript {

// Expects a word that is already lower case, because the table holds only lower-case keys: `If`
// misses unless it is folded first. Words VBScript reserves without using all share the single
// value Kw::Reserved, never Kw::None.
Kw keywordOf(const QString &w)
{
    // Buckets to spare: most words looked up are names, which then miss
    // after one short bucket.
    static const std::unordered_map<QString, Kw, NameHash> words({
        {QStringLiteral("and"), Kw::And}, {QStringLiteral("byref"), Kw::ByRef},
        {QStringLiteral("byval"), Kw::ByVal}, {QStringLiteral("call"), Kw::Call},
        {QStringLiteral("case"), Kw::Case}, {QStringLiteral("class"), Kw::Class},
        {QStringLiteral("const"), Kw::Const}, {QStringLiteral("default"), Kw::Default},
        {QStringLiteral("dim"), Kw::Dim}, {QStringLiteral("do"), Kw::Do},
        {QStringLiteral("each"), Kw::Each}, {QStringLiteral("else"), Kw::Else},
        {QStringLiteral("elseif"), Kw::ElseIf}, {QStringLiteral("empty"), Kw::Empty},
        {QStringLiteral("end"), Kw::End}, {QStringLiteral("eqv"), Kw::Eqv},
        {QStringLiteral("erase"), Kw::Erase}, {QStringLiteral("error"), Kw::Error},
        {QStringLiteral("exit"), Kw::Exit}, {QStringLiteral("explicit"), Kw::Explicit},
        {QStringLiteral("false"), Kw::False}, {QStringLiteral("for"), Kw::For},
        {QStringLiteral("function"), Kw::Function}, {QStringLiteral("get"), Kw::Get},
        {QStringLiteral("goto"), Kw::GoTo}, {QStringLiteral("if"), Kw::If},
        {QStringLiteral("imp"), Kw::Imp}, {QStringLiteral("in"), Kw::In},
        {QStringLiteral("is"), Kw::Is}, {QStringLiteral("let"), Kw::Let},
        {QStringLiteral("loop"), Kw::Loop}, {QStringLiteral("me"), Kw::Me},
        {QStringLiteral("mod"), Kw::Mod}, {QStringLiteral("new"), Kw::New},
        {QStringLiteral("next"), Kw::Next}, {QStringLiteral("not"), Kw::Not},
        {QStringLiteral("nothing"), Kw::Nothing}, {QStringLiteral("null"), Kw::Null},
        {QStringLiteral("on"), Kw::On}, {QStringLiteral("option"), Kw::Option},
        {QStringLiteral("or"), Kw::Or}, {QStringLiteral("preserve"), Kw::Preserve},
        {QStringLiteral("private"), Kw::Private}, {QStringLiteral("property"), Kw::Property},
        {QStringLiteral("public"), Kw::Public}, {QStringLiteral("redim"), Kw::ReDim},
        {QStringLiteral("resume"), Kw::Resume}, {QStringLiteral("select"), Kw::Select},
        {QStringLiteral("set"), Kw::Set}, {QStringLiteral("step"), Kw::Step},
        {QStringLiteral("stop"), Kw::Stop}, {QStringLiteral("sub"), Kw::Sub},
        {QStringLiteral("then"), Kw::Then}, {QStringLiteral("to"), Kw::To},
        {QStringLiteral("true"), Kw::True}, {QStringLiteral("until"), Kw::Until},
        {QStringLiteral("wend"), Kw::Wend}, {QStringLiteral("while"), Kw::While},
        {QStringLiteral("with"), Kw::With}, {QStringLiteral("xor"), Kw::Xor},
        {QStringLiteral("as"), Kw::Reserved}, {QStringLiteral("boolean"), Kw::Reserved},
        {QStringLiteral("byte"), Kw::Reserved}, {QStringLiteral("currency"), Kw::Reserved},
        {QStringLiteral("double"), Kw::Reserved}, {QStringLiteral("endif"), Kw::Reserved},
        {QStringLiteral("enum"), Kw::Reserved}, {QStringLiteral("event"), Kw::Reserved},
        {QStringLiteral("implements"), Kw::Reserved}, {QStringLiteral("integer"), Kw::Reserved},
        {QStringLiteral("like"), Kw::Reserved}, {QStringLiteral("long"), Kw::Reserved},
        {QStringLiteral("lset"), Kw::Reserved}, {QStringLiteral("optional"), Kw::Reserved},
        {QStringLiteral("paramarray"), Kw::Reserved}, {QStringLiteral("raiseevent"), Kw::Reserved},
        {QStringLiteral("rset"), Kw::Reserved}, {QStringLiteral("shared"), Kw::Reserved},
        {QStringLiteral("single"), Kw::Reserved}, {QStringLiteral("static"), Kw::Reserved},
        {QStringLiteral("type"), Kw::Reserved}, {QStringLiteral("typeof"), Kw::Reserved},
        {QStringLiteral("variant"), Kw::Reserved},
    }, 512);
    const auto it = words.find(w);
    return it == words.end() ? Kw::None : it->second;
}

// Folds A–Z to a–z one character at a time into a preallocated string, so `MyVar` becomes `myvar`
// without a full Unicode mapping. The first character at or above 0x80 abandons this path and
// returns toLower of the whole name, so non-ASCII names still fold completely.
QString lowerName(const QString &name)
{
    // Left uninitialized because every slot is written before out is returned, or out is dropped
    // in favour of toLower.
    QString out(name.size(), Qt::Uninitialized);
    QChar *d = out.data();
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c >= 0x80)
            return name.toLower();
        d[i] = QChar(c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c);
    }
    return out;
}

namespace {

// Holds a reference to the source plus a cursor. pos, lineStart and line move together: newLine
// must run after each consumed line end, so that columns stay relative to the current line.
class Lexer
{
public:
    explicit Lexer(const QString &src) : s(src) {}

    std::vector<Token> run()
    {
        std::vector<Token> out;
        // A size guess only; the vector grows past it when needed. For example, 300 characters
        // reserve 108 tokens.
        out.reserve(size_t(s.size() / 3 + 8));
        while (true) {
            bool continued = false;
            // Blanks are skipped before the position is stamped, so line and column point at the
            // token's first character rather than at the whitespace before it. continued is reset
            // per token here, since skipBlanks only ever sets it.
            bool space = skipBlanks(continued);
            Token t;
            t.spaceBefore = space;
            t.continued = continued;
            t.line = line;
            // Columns are 1-based: a token at lineStart gets column 1.
            t.column = int(pos - lineStart) + 1;
            t.offset = int(pos);
            if (pos >= s.size()) {
                t.kind = Token::End;
                out.push_back(std::move(t));
                break;
            }
            const QChar c = s[pos];
            // Used so that a word after `.` is never a keyword or Rem, as in `obj.End` or
            // `obj.Rem`.
            const bool afterDot = !out.empty() && out.back().kind == Token::Punct && out.back().punct == '.';
            if (c == u'\n' || c == u'\r') {
                // CR LF is consumed as one line end, so the line count rises once and not twice.
                if (c == u'\r' && pos + 1 < s.size() && s[pos + 1] == u'\n')
                    ++pos;
                ++pos;
                newLine();
                t.kind = Token::Newline;
                pushNewline(out, std::move(t));
                continue;
            }
            if (c == u'\'') {
                // The line end itself is left in place, so the next pass still produces a Newline
                // token for it.
                skipToLineEnd();
                continue;
            }
            // A ':' is a statement separator. It becomes a Newline whose punct records ':', which
            // tells it apart from a real line end.
            if (c == u':') {
                ++pos;
                t.kind = Token::Newline;
                t.punct = ':';
                pushNewline(out, std::move(t));
                continue;
            }
            // Words must start with an ASCII letter. Any other letter falls through to the
            // punctuation switch and raises 1032.
            if (c.isLetter() && c.unicode() < 0x80) {
                qsizetype j = pos;
                while (j < s.size() && ((s[j].isLetterOrNumber() && s[j].unicode() < 0x80) || s[j] == u'_'))
                    ++j;
                t.text = s.mid(pos, j - pos);
                // Names longer than 255 characters raise 1030 at the word's position.
                if (t.text.size() > 255)
                    fail(1030, t);
                pos = j;
                const Kw k = afterDot ? Kw::None : keywordOf(lowerName(t.text));
                // Rem is not in the keyword table. It is caught here and drops the rest of the
                // line, exactly like an apostrophe comment.
                if (!afterDot && t.text.compare(QLatin1String("rem"), Qt::CaseInsensitive) == 0) {
                    skipToLineEnd();
                    continue;
                }
                if (k != Kw::None) {
                    t.kind = Token::Keyword;
                    t.keyword = k;
                } else {
                    t.kind = Token::Identifier;
                }
                out.push_back(std::move(t));
                continue;
            }
            // `[any text]` is a name taken verbatim, spaces included, up to the closing bracket on
            // the same line. A missing `]` raises 1007, and `[]` yields an empty identifier.
            if (c == u'[') {
                qsizetype j = pos + 1;
                while (j < s.size() && s[j] != u']' && s[j] != u'\n' && s[j] != u'\r')
                    ++j;
                if (j >= s.size() || s[j] != u']')
                    fail(1007, t);
                t.kind = Token::Identifier;
                t.text = s.mid(pos + 1, j - pos - 1);
                pos = j + 1;
                out.push_back(std::move(t));
                continue;
            }
            // A number may start with a dot only when the previous token is not a value. `x = .5`
            // gives 0.5, but in `a(1).5` the dot follows `)` and stays member access.
            if (c.isDigit() || (c == u'.' && pos + 1 < s.size() && s[pos + 1].isDigit() && !afterValue(out))) {
                number(t);
                out.push_back(std::move(t));
                continue;
            }
            // When radixNumber declines, '&' falls through to the punctuation switch as
            // concatenation.
            if (c == u'&' && radixNumber(t)) {
                out.push_back(std::move(t));
                continue;
            }
            if (c == u'"') {
                string(t);
                out.push_back(std::move(t));
                continue;
            }
            if (c == u'#') {
                dateLiteral(t);
                out.push_back(std::move(t));
                continue;
            }
            // pos moves past the character first, so the two-character operators below look at
            // s[pos] as the following character.
            t.kind = Token::Punct;
            ++pos;
            switch (c.unicode()) {
            case '(': case ')': case ',': case '.': case '+': case '-': case '*':
            case '/': case '\\': case '^': case '&':
                t.punct = char(c.unicode());
                break;
            // VBScript also takes `=<`, `=>` and `><`.
            case '=':
                // `=<` folds into 'L' and `=>` into 'G', sharing the codes of `<=` and `>=`.
                if (pos < s.size() && s[pos] == u'<') { t.punct = 'L'; ++pos; }
                else if (pos < s.size() && s[pos] == u'>') { t.punct = 'G'; ++pos; }
                else t.punct = '=';
                break;
            case '<':
                // `<>` becomes 'N' and `<=` becomes 'L'.
                if (pos < s.size() && s[pos] == u'>') { t.punct = 'N'; ++pos; }
                else if (pos < s.size() && s[pos] == u'=') { t.punct = 'L'; ++pos; }
                else t.punct = '<';
                break;
            case '>':
                // `>=` becomes 'G', and `><` is also treated as not-equal, 'N'.
                if (pos < s.size() && s[pos] == u'=') { t.punct = 'G'; ++pos; }
                else if (pos < s.size() && s[pos] == u'<') { t.punct = 'N'; ++pos; }
                else t.punct = '>';
                break;
            default:
                // Steps back onto the unrecognised character before raising 1032. The reported
                // position comes from t, which was stamped before the switch.
                --pos;
                fail(1032, t);
            }
            out.push_back(std::move(t));
        }
        return out;
    }

private:
    // Throws a ScriptError carrying the token's line and column with positioned set. It never
    // returns, so callers need no code after it.
    [[noreturn]] void fail(int number, const Token &at)
    {
        ScriptError e(number);
        e.line = at.line;
        e.column = at.column;
        e.positioned = true;
        throw e;
    }

    // True when the last token is an identifier or `)`. A dot that follows is then member access,
    // not the start of a number.
    static bool afterValue(const std::vector<Token> &out)
    {
        if (out.empty())
            return false;
        const Token &t = out.back();
        return t.kind == Token::Identifier || (t.kind == Token::Punct && t.punct == ')');
    }

    // When out is still empty, the separator is pushed. A leading line end therefore yields one
    // Newline token at the start.
    static void pushNewline(std::vector<Token> &out, Token &&t)
    {
        // Runs of separators collapse into one; keep ':' when it is the
        // only one, since single-line If needs nothing else.
        if (!out.empty() && out.back().kind == Token::Newline) {
            // For `a :` followed by a line end, the stored ':' token is downgraded to a plain line
            // end. For a line end followed by ':', t.punct is ':', so the stored token stays a
            // line end.
            if (t.punct == 0)
                out.back().punct = 0; // a line end outranks a ':' before it
            return;
        }
        out.push_back(std::move(t));
    }

    // Call only once pos is past the line end, so that lineStart marks column 1 of the new line.
    void newLine()
    {
        ++line;
        lineStart = pos;
    }

    // Skips spaces, tabs and line continuations; true if anything was
    // skipped. `continued` tells whether a line continuation was.
    bool skipBlanks(bool &continued)
    {
        bool any = false;
        while (pos < s.size()) {
            const QChar c = s[pos];
            // Non-breaking space, form feed, vertical tab and NUL count as blanks, just like space
            // and tab.
            if (c == u' ' || c == u'\t' || c == QChar(0xA0) || c == u'\f' || c == u'\v' || c == QChar(0)) {
                ++pos;
                any = true;
            } else if (c == u'_' && (pos + 1 >= s.size() || !s[pos + 1].isLetterOrNumber())) {
                qsizetype j = pos + 1;
                while (j < s.size() && (s[j] == u' ' || s[j] == u'\t'))
                    ++j;
                // Anything else after the underscore, such as `_ ' note`, raises 1032 at the
                // underscore.
                if (j < s.size() && (s[j] == u'\r' || s[j] == u'\n')) {
                    if (s[j] == u'\r' && j + 1 < s.size() && s[j + 1] == u'\n')
                        ++j;
                    pos = j + 1;
                    newLine();
                    any = true;
                    continued = true;
                } else {
                    Token t;
                    t.line = line;
                    t.column = int(pos - lineStart) + 1;
                    fail(1032, t);
                }
            } else {
                break;
            }
        }
        return any;
    }

    void skipToLineEnd()
    {
        while (pos < s.size() && s[pos] != u'\n' && s[pos] != u'\r')
            ++pos;
    }

    // Reads digits, an optional fraction and an optional exponent, then types the result. Whole
    // literals up to 32767 are Integer, up to 2147483647 Long, and beyond that Double; `40000` is
    // Long and `3000000000` is Double. Any fraction or exponent makes a Double, so `1.0` is a
    // Double. Signs are separate tokens, so d is never negative here.
    void number(Token &t)
    {
        const qsizetype start = pos;
        bool isFloat = false;
        while (pos < s.size() && s[pos].isDigit())
            ++pos;
        if (pos < s.size() && s[pos] == u'.') {
            isFloat = true;
            ++pos;
            while (pos < s.size() && s[pos].isDigit())
                ++pos;
        }
        // An exponent letter needs digits after its optional sign: `1e` or `1e+` raises 1031.
        if (pos < s.size() && (s[pos] == u'e' || s[pos] == u'E')) {
            qsizetype j = pos + 1;
            if (j < s.size() && (s[j] == u'+' || s[j] == u'-'))
                ++j;
            if (j < s.size() && s[j].isDigit()) {
                isFloat = true;
                pos = j;
                while (pos < s.size() && s[pos].isDigit())
                    ++pos;
            } else {
                fail(1031, t);
            }
        }
        // A number may not run straight into a name: `12abc` or `1_0` raises 1031.
        if (pos < s.size() && (s[pos].isLetter() || s[pos] == u'_'))
            fail(1031, t);
        t.kind = Token::Number;
        // Only digits, '.', 'e' or 'E' and a sign were scanned, so Latin-1 conversion loses
        // nothing.
        const QByteArray text = s.mid(start, pos - start).toLatin1();
        const double d = std::strtod(text.constData(), nullptr);
        // Literals too large for a double, such as `1e999`, raise 1031.
        if (!std::isfinite(d))
            fail(1031, t);
        if (!isFloat && d <= 32767)
            t.value = Variant(int16_t(d));
        else if (!isFloat && d <= 2147483647.0)
            t.value = Variant(int32_t(d));
        else
            t.value = Variant(d);
    }

    // The same character set that run() accepts inside words.
    static bool isWordChar(QChar c) { return (c.isLetterOrNumber() && c.unicode() < 0x80) || c == u'_'; }

    // `&H1F`, `&O17` or `&17` at pos. A radix prefix that does not start
    // a literal leaves '&' a concatenation: `"id=" &hostName`, `x &objName`.
    // Digits may run straight into an operator word (`&h01or&h02`).
    bool radixNumber(Token &t)
    {
        // Radix 8 covers both `&O17` and a bare `&17`. An '&' followed by anything other than H, O
        // or a digit is not a literal.
        qsizetype p = pos + 1;
        int radix = 8;
        if (p < s.size() && (s[p] == u'h' || s[p] == u'H')) {
            radix = 16;
            ++p;
        } else if (p < s.size() && (s[p] == u'o' || s[p] == u'O')) {
            ++p;
        } else if (p >= s.size() || !s[p].isDigit()) {
            return false;
        }
        const qsizetype digitsStart = p;
        uint64_t v = 0;
        bool tooBig = false;
        while (p < s.size()) {
            const QChar c = s[p];
            int d = -1;
            // Decimal digits are read for every radix and rejected by the radix check below, so
            // `8` and `9` end an octal run.
            if (c.isDigit())
                d = c.digitValue();
            else if (radix == 16 && c.toLower() >= u'a' && c.toLower() <= u'f')
                d = c.toLower().unicode() - 'a' + 10;
            if (d < 0 || d >= radix)
                break;
            v = v * uint64_t(radix) + uint64_t(d);
            // Past 32 bits the value is clamped and flagged. v never overflows while the remaining
            // digits are consumed, and the error is raised only if the run still turns out to be a
            // literal: `&H100000000` raises 1031.
            if (v > 0xFFFFFFFFull) {
                tooBig = true;
                v = 0xFFFFFFFFull;
            }
            ++p;
        }
        // For example `&hostName`: 'o' is not a hex digit, so no digits follow the H.
        if (p == digitsStart)
            return false; // `&h` begins a name
        bool forceLong = false;
        // A trailing '&' forces Long: `&HFFFF&` is Long 65535, while `&HFFFF` is Integer -1.
        if (p < s.size() && s[p] == u'&') {
            forceLong = true;
            ++p;
        }
        if (!forceLong && p < s.size() && isWordChar(s[p])) {
            // Letters after the digits: an operator word keeps the literal,
            // anything else makes the whole run a name after '&'.
            qsizetype e = p;
            while (e < s.size() && isWordChar(s[e]))
                ++e;
            // Only the letters after the digits are looked up, so in `&h01or&h02` the word is
            // `or`.
            const Kw k = keywordOf(lowerName(s.mid(p, e - p)));
            if (k != Kw::And && k != Kw::Or && k != Kw::Xor && k != Kw::Eqv && k != Kw::Imp && k != Kw::Mod
                && k != Kw::Is) {
                // With a bare digit prefix there is no name to fall back on, so `&1abc` raises
                // 1031. `&hello` instead reads digit e, meets `llo`, and leaves '&' as
                // concatenation with the name `hello`.
                if (s[pos + 1].isDigit())
                    fail(1031, t);
                return false;
            }
        } else if (forceLong && p < s.size() && isWordChar(s[p])) {
            fail(1031, t);
        }
        if (tooBig)
            fail(1031, t);
        pos = p;
        t.kind = Token::Number;
        // Values up to 0xFFFF keep their 16 bits as an Integer, so `&H8000` is -32768. Larger
        // values keep 32 bits as a Long, so `&HFFFFFFFF` is -1.
        if (v <= 0xFFFF && !forceLong)
            t.value = Variant(int16_t(uint16_t(v)));
        else
            t.value = Variant(int32_t(uint32_t(v)));
        return true;
    }

    // Doubled quotes stand for one quote, so `"say ""hi"""` reads as say "hi". Strings cannot span
    // lines: a line end or end of input before the closing quote raises 1033.
    void string(Token &t)
    {
        ++pos;
        QString text;
        while (true) {
            if (pos >= s.size() || s[pos] == u'\n' || s[pos] == u'\r')
                fail(1033, t);
            if (s[pos] == u'"') {
                if (pos + 1 < s.size() && s[pos + 1] == u'"') {
                    text += u'"';
                    pos += 2;
                    continue;
                }
                ++pos;
                break;
            }
            text += s[pos++];
        }
        t.kind = Token::String;
        t.value = Variant(std::move(text));
    }

    // The text between '#' marks on one line is parsed with US English conventions, whatever
    // locale the script uses. A missing closing '#' raises 1032, and text DateTime::parse rejects
    // raises 1002.
    void dateLiteral(Token &t)
    {
        ++pos;
        const qsizetype start = pos;
        while (pos < s.size() && s[pos] != u'#' && s[pos] != u'\n' && s[pos] != u'\r')
            ++pos;
        if (pos >= s.size() || s[pos] != u'#')
            fail(1032, t);
        double d;
        if (!DateTime::parse(s.mid(start, pos - start), d, ScriptLocale::usEnglish()))
            fail(1002, t);
        ++pos;
        t.kind = Token::Date;
        t.value = Variant::date(d);
    }

    // A reference: the source string must outlive the Lexer.
    const QString &s;
    qsizetype pos = 0;
    qsizetype lineStart = 0;
    int line = 1;
};

} // namespace

// The Lexer is a temporary, so its reference to source never outlives this call.
std::vector<Token> tokenize(const QString &source)
{
    return Lexer(source).run();
}

} // namespace VBScript
