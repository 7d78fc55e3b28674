#pragma once

#include "Dispatch.h"
#include "Variant.h"

#include <QString>

#include <unordered_map>
#include <vector>

namespace VBScript {

enum class Kw : uint8_t {
    None,
    And, ByRef, ByVal, Call, Case, Class, Const, Default, Dim, Do, Each, Else, ElseIf, Empty,
    End, Eqv, Erase, Error, Exit, Explicit, False, For, Function, Get, GoTo, If, Imp, In, Is,
    Let, Loop, Me, Mod, New, Next, Not, Nothing, Null, On, Option, Or, Preserve, Private,
    Property, Public, ReDim, Resume, Select, Set, Step, Stop, Sub, Then, To, True, Until,
    Wend, While, With, Xor,
    // Words VBScript reserves without using them (As, Integer, Type, ...).
    Reserved,
};

struct Token {
    enum Kind : uint8_t { End, Newline, Identifier, Keyword, Number, String, Date, Punct };
    Kind kind = End;
    Kw keyword = Kw::None;
    // Punctuation: one of ( ) , . = < > + - * / \ ^ & :
    // and 'N' for <>, 'L' for <=, 'G' for >=.
    char punct = 0;
    bool spaceBefore = false;
    bool continued = false; // a line continuation comes before it
    // A literal's value; Number literals are typed Integer, Long or Double
    // as VBScript types them.
    Variant value;
    QString text;  // identifiers and keywords as written
    int line = 1;
    int column = 1;
    int offset = 0;
};

// Splits source text into tokens. Comments, line continuations and blank
// lines vanish; ':' and line ends both become Newline tokens. A word after a
// member dot is always an identifier (`obj.Rem`, `obj.End`). Raises
// compilation errors (ScriptError with position) for bad characters,
// numbers and unterminated strings.
std::vector<Token> tokenize(const QString &source);

// Lower-case keyword lookup; Kw::None for other words.
Kw keywordOf(const QString &lowerWord);

using NameHash = NameHashFn;

// A name-keyed table with the few QHash-style calls the engine uses.
template<typename T>
class NameMap : public std::unordered_map<QString, T, NameHash>
{
public:
    using std::unordered_map<QString, T, NameHash>::unordered_map;
    T value(const QString &key, const T &fallback = T()) const
    {
        const auto it = this->find(key);
        return it == this->end() ? fallback : it->second;
    }
    bool contains(const QString &key) const { return this->find(key) != this->end(); }
    void insert(const QString &key, const T &v) { (*this)[key] = v; }
};

// Lower case of a name; names are ASCII, which this folds without the
// cost of full Unicode case mapping.
QString lowerName(const QString &name);

} // namespace VBScript
