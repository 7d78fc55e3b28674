#pragma once

#include "Engine.h"

#include <QStringList>

// The command-line runner's side of the engine: message and input boxes on
// the terminal, error reports on stderr, and the WScript object.
class ScriptRunnerHost : public VBScript::EngineHost
{
public:
    void reportError(const VBScript::ScriptErrorInfo &error) override;
    int messageBox(const QString &prompt, int buttons, const QString &title) override;
    std::optional<QString> inputBox(const QString &prompt, const QString &title,
                                    const QString &defaultText) override;

    // WScript: Echo, Quit, Arguments, StdOut, StdErr, StdIn, Sleep,
    // ScriptName, ScriptFullName, Name, Version.
    VBScript::Ref<VBScript::Dispatch> makeWScript(const QString &scriptPath, const QStringList &arguments);
    // A call object with the members scripts read from the client's call
    // objects, filled from FIELD=VALUE pairs; unknown fields are refused.
    VBScript::Ref<VBScript::Dispatch> makeSampleCall(const QList<QPair<QString, QString>> &fields);
    void setCurrentFile(const QString &file) { m_currentFile = file; }

private:
    QString m_currentFile;
};
