#pragma once

#include <QString>

#include <stdexcept>

namespace VBScript {

// Run-time error numbers the engine raises; the texts are errorText()'s.
namespace Err {
enum : int {
    InvalidProcedureCall = 5,
    Overflow = 6,
    OutOfMemory = 7,
    SubscriptOutOfRange = 9,
    ArrayFixedOrLocked = 10,
    DivisionByZero = 11,
    TypeMismatch = 13,
    OutOfStringSpace = 14,
    OutOfStackSpace = 28,
    SubOrFunctionNotDefined = 35,
    ObjectVariableNotSet = 91,
    ForLoopNotInitialized = 92,
    InvalidUseOfNull = 94,
    ObjectRequired = 424,
    CannotCreateObject = 429,
    NoSuchMember = 438,
    ActionNotSupported = 445,
    NamedArgumentsNotSupported = 446,
    ArgumentNotOptional = 449,
    WrongArgumentCount = 450,
    NotACollection = 451,
    VariableUndefined = 500,
    IllegalAssignment = 501,
    InvalidOrUnqualifiedReference = 505,
    ClassNotDefined = 506,
    RegExpSyntax = 5017,
    ElementNotFound = 32811,
    // Not a VBScript number: the host's time limit or interrupt ended the run.
    Interrupted = -2147467260, // 0x80004004
};
}

// The standard description of a VBScript run-time or compilation error
// number, or an empty string for numbers VBScript has no text for.
QString errorText(int number);

// A run-time error raised inside the engine or by a host object. Host
// objects throw it from their members to make the calling statement fail
// exactly like a built-in error: the script may catch it with
// On Error Resume Next and read number, description and source from Err.
class ScriptError : public std::runtime_error
{
public:
    // Standard error: the description is errorText(number).
    explicit ScriptError(int number);
    ScriptError(int number, const QString &description, const QString &source = QString());

    int number() const { return m_number; }
    const QString &description() const { return m_description; }
    const QString &source() const { return m_source; }
    // The name the failing statement was using, shown after the description
    // in error reports ("Variable is undefined: 'x'"); not part of Err.
    const QString &detail() const { return m_detail; }
    ScriptError &withDetail(const QString &name) { m_detail = name; return *this; }

    // Position of the statement that failed (1-based), once known.
    int line = 0;
    int column = 0;
    bool positioned = false;
    QString sourceLine;  // the text of that line
    QString sourceName;  // the script's name given to the engine
    bool compileError = false;
    // Set when the error must end the run whatever On Error says (time
    // limit, interrupt, stack exhaustion in the host).
    bool uncatchable = false;

private:
    int m_number;
    QString m_description;
    QString m_source;
    QString m_detail;
};

[[noreturn]] void throwError(int number);
[[noreturn]] void throwError(int number, const QString &detail);

} // namespace VBScript
