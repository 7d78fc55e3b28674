#pragma once

#include "Engine.h"

#include <QStringList>

// Helpers for table-driven engine tests.
namespace ScriptTest {

using namespace VBScript;

// A host that keeps the errors it is told about.
class RecordingHost : public EngineHost
{
public:
    void reportError(const ScriptErrorInfo &e) override { errors.append(e); }
    QList<ScriptErrorInfo> errors;
};

// "TypeName CStr" of a value: "Integer 3", "String abc", "Null", "Empty".
inline QString describe(const Variant &v)
{
    if (v.isNull())
        return QStringLiteral("Null");
    if (v.isEmpty())
        return QStringLiteral("Empty");
    if (v.isObject() || v.isArray())
        return v.typeName();
    return v.typeName() + u' ' + toString(v);
}

// Evaluates an expression in a fresh engine (after running `setup`):
// describe() of the value, or "error N" for a run-time error.
inline QString eval(const QString &expression, const QString &setup = QString())
{
    RecordingHost host;
    Engine engine(&host);
    if (!setup.isEmpty() && !engine.execute(setup))
        return QStringLiteral("setup error %1").arg(engine.lastError().number);
    Variant v;
    if (!engine.evaluate(expression, &v))
        return QStringLiteral("error %1").arg(engine.lastError().number);
    return describe(v);
}

// CStr of a logged value; Null as "Null", objects without a default
// member as their TypeName.
inline QString text(const Variant &v)
{
    if (v.isNull())
        return QStringLiteral("Null");
    if (v.isArray())
        return v.typeName();
    try {
        return toString(v);
    } catch (const ScriptError &) {
        return v.typeName();
    }
}

// Runs a script with a named item T whose Log method records its
// arguments (CStr, Null as "Null"); returns the records joined by '|',
// followed by "|error N" when the run ended with an error.
inline QString run(const QString &script)
{
    RecordingHost host;
    QStringList log;
    auto engine = std::make_unique<Engine>(&host);
    auto t = makeRef<HostObject>(QStringLiteral("Tester"));
    t->addMethod(QStringLiteral("Log"), [&log](Arguments &a) {
        QStringList parts;
        for (int i = 0; i < a.count(); ++i)
            parts.append(text(a[i]));
        log.append(parts.join(u' '));
        return Variant();
    });
    engine->addNamedItem(QStringLiteral("T"), t);
    if (!engine->execute(script))
        log.append(QStringLiteral("error %1").arg(engine->lastError().number));
    engine.reset(); // objects still held are released: Class_Terminate logs
    return log.join(u'|');
}

} // namespace ScriptTest
