// halcyte-vbs: runs VBScript files from the command line, the way users try
// their call-pop and call-event scripts outside the client.
//
//   halcyte-vbs [--timeout MS] [--call FIELD=VALUE]... [--event PROC]...
//               FILE... [-- ARG...]
//
// The files run in order in one engine; ARGs reach the scripts as
// WScript.Arguments. Scripts also see a sample call as WhcCall, its fields
// set with --call (CallerIdNumber=6175551234, CallState=4, ...); each
// --event then calls that procedure (OnConnect, OnOffering, ...) with the
// call as its argument, the way the client runs call-event procedures.

#include "Engine.h"
#include "ScriptRunnerHost.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cstdio>

using namespace VBScript;

static const char kUsage[] =
    "usage: halcyte-vbs [--timeout MS] [--call FIELD=VALUE]... [--event PROC]... FILE... [-- ARG...]\n";

static QString readScript(const QString &path, bool &ok)
{
    QFile f(path);
    ok = f.open(QIODevice::ReadOnly);
    if (!ok)
        return QString();
    const QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return QString(d(bytes.mid(2)));
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    if (!utf8.hasError())
        return text;
    // Not UTF-8: scripts written on Windows are usually in its Western code page.
    return QString::fromLatin1(bytes);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList files, scriptArgs, events;
    QList<QPair<QString, QString>> callFields;
    int timeoutMs = 0;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--")) {
            scriptArgs = args.mid(i + 1);
            break;
        }
        if (a == QLatin1String("--timeout") && i + 1 < args.size()) {
            timeoutMs = args[++i].toInt();
        } else if (a == QLatin1String("--call") && i + 1 < args.size()) {
            const QString field = args[++i];
            const qsizetype eq = field.indexOf(u'=');
            if (eq <= 0) {
                std::fprintf(stderr, "--call takes FIELD=VALUE, not %s\n", qPrintable(field));
                return 2;
            }
            callFields.append({field.left(eq), field.mid(eq + 1)});
        } else if (a == QLatin1String("--event") && i + 1 < args.size()) {
            events.append(args[++i]);
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            files.append(a);
        }
    }
    if (files.isEmpty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    ScriptRunnerHost host;
    Engine engine(&host);
    engine.setTimeLimit(std::chrono::milliseconds(timeoutMs));
    engine.addNamedItem(QStringLiteral("WScript"), host.makeWScript(files.first(), scriptArgs));
    const Ref<Dispatch> call = host.makeSampleCall(callFields);
    engine.addNamedItem(QStringLiteral("WhcCall"), call);
    for (const QString &file : files) {
        bool ok = false;
        const QString source = readScript(file, ok);
        if (!ok) {
            std::fprintf(stderr, "%s: cannot open the file\n", qPrintable(file));
            return 1;
        }
        host.setCurrentFile(file);
        if (!engine.execute(source, file))
            return 1;
        if (engine.quitCode())
            return *engine.quitCode();
    }
    for (const QString &event : events) {
        if (!engine.call(event, {Variant(call)}))
            return 1;
        if (engine.quitCode())
            return *engine.quitCode();
    }
    return 0;
}
