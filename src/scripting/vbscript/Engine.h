#pragma once

#include "Dispatch.h"
#include "Variant.h"

#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace VBScript {

class Interpreter;

// A compile or run-time error as the host sees it.
struct ScriptErrorInfo {
    int number = 0;
    QString description;      // "Type mismatch"
    QString detail;           // the name involved, if any ("x" in "Variable is undefined: 'x'")
    QString source;           // "Microsoft VBScript runtime error" or "... compilation error"
    QString sourceName;       // the name given to execute(), e.g. a file name
    int line = 0;             // 1-based; 0 when unknown
    int column = 0;           // 1-based character position of the failing statement
    QString sourceLine;       // the text of that line
    bool compileError = false;
    // "description" or "description: 'detail'", as error reports show it.
    QString message() const;
};

// What the engine needs from the program hosting it. Every member has a
// default, so a host overrides only what it offers.
class EngineHost
{
public:
    virtual ~EngineHost();
    // Called once for each error that ends a run.
    virtual void reportError(const ScriptErrorInfo &error);
    // MsgBox: returns the button pressed (vbOK = 1 ... vbNo = 7). The
    // default writes nothing and answers OK.
    virtual int messageBox(const QString &prompt, int buttons, const QString &title);
    // InputBox: the text entered, or nullopt for Cancel (the script then
    // gets an empty string).
    virtual std::optional<QString> inputBox(const QString &prompt, const QString &title,
                                            const QString &defaultText);
    // CreateObject(progId) for classes the engine does not provide itself;
    // nullptr makes the script fail with 429 "ActiveX component can't
    // create object". Throw ScriptError for another error.
    virtual Ref<Dispatch> createObject(const QString &progId);
};

// One VBScript engine: one global namespace that scripts are added to.
// A fresh engine is cheap; use one per independent run. Not thread-safe
// (interrupt() aside): use it from one thread.
class Engine
{
public:
    explicit Engine(EngineHost *host = nullptr);
    ~Engine();
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    // Makes `object` visible to scripts under `name` (matched without
    // regard to case). Add named items before the scripts using them.
    void addNamedItem(const QString &name, const Ref<Dispatch> &object);

    // Each later execute(), call() or evaluate() stops with an error once
    // it has run this long; zero (the default) means no limit.
    void setTimeLimit(std::chrono::milliseconds limit);

    // Parses `source` and runs its top-level statements; its procedures,
    // classes and global variables stay in the engine for later calls.
    // Returns false after a compile or run-time error (reported to the
    // host and kept in lastError()). A script calling a host member that
    // throws ScriptQuit also ends the run; then quitCode() is set and the
    // result is true.
    bool execute(const QString &source, const QString &sourceName = QString());

    bool hasProcedure(const QString &name) const;
    // Runs a Sub or Function defined by an executed script. Arguments are
    // passed by value. False after an error (or if there is no such
    // procedure: error 35 "Sub or Function not defined").
    bool call(const QString &name, const QList<Variant> &args = {}, Variant *result = nullptr);
    // Evaluates an expression at global scope.
    bool evaluate(const QString &expression, Variant *result);

    const ScriptErrorInfo &lastError() const { return m_lastError; }
    // Set once a script asked to quit (see ScriptQuit).
    std::optional<int> quitCode() const;

    // Asks the running script to stop (from any thread); it ends with an
    // error at its next loop iteration or call.
    void interrupt();

private:
    friend class Interpreter;
    // Runs fn as one run of the engine: limits set, errors reported.
    bool guarded(const std::function<void()> &fn);

    std::unique_ptr<Interpreter> m_interp;
    EngineHost *m_host;
    ScriptErrorInfo m_lastError;
    std::chrono::milliseconds m_timeLimit{0};
};

// Thrown by a host member to end the script run at once without an error
// (WScript.Quit).
struct ScriptQuit {
    int exitCode = 0;
};

} // namespace VBScript
