/*
 * Puts the VBScript engine's host side on a terminal. Boxes use stdout and stdin, and errors go to
 * stderr. makeWScript builds the WScript object with its argument collection and standard streams.
 * makeSampleCall builds a call object whose property getters and setters share one value table,
 * seeded from FIELD=VALUE pairs. All output passes through write as UTF-8 bytes on the C stdio
 * streams.
 */
#include "ScriptRunnerHost.h"

#include <QFileInfo>
#include <QThread>

#include <cstdio>
#include <iostream>
#include <string>

using namespace VBScript;

// Writes the bytes as they are, with no newline added and no flush. Callers that need the text
// shown at once flush it themselves.
static void write(FILE *to, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
}

void ScriptRunnerHost::reportError(const ScriptErrorInfo &e)
{
    // Flushing stdout first puts the error line after anything the script already echoed when both
    // streams reach one terminal.
    std::fflush(stdout);
    // An error without a source name is charged to the file last given to setCurrentFile, for
    // example "a.vbs(3, 5) VBScript runtime error: ...".
    const QString where = e.sourceName.isEmpty() ? m_currentFile : e.sourceName;
    write(stderr, QStringLiteral("%1(%2, %3) VBScript %4: %5\n")
                      .arg(where)
                      .arg(e.line)
                      .arg(e.column)
                      .arg(e.compileError ? QLatin1String("compilation error") : QLatin1String("runtime error"),
                           e.message()));
}

// Nothing is read from the user. The answer is picked as if the set's first button had been
// pressed.
int ScriptRunnerHost::messageBox(const QString &prompt, int buttons, const QString &)
{
    write(stdout, prompt + u'\n');
    std::fflush(stdout);
    // The first button of the set: OK, OK, Abort, Yes, Yes, Retry.
    static const int first[] = {1, 1, 3, 6, 6, 4};
    // Only the low four bits choose the set. For example, buttons 0x24 gives set 4, which answers
    // 6. Any set from 6 to 15 answers 1.
    const int set = buttons & 0xF;
    return set < 6 ? first[set] : 1;
}

std::optional<QString> ScriptRunnerHost::inputBox(const QString &prompt, const QString &, const QString &defaultText)
{
    // The default is shown in brackets, and the prompt ends in a space with no newline, so the
    // answer is typed on the same line. That is why the flush below is needed.
    write(stdout, prompt + (defaultText.isEmpty() ? QString() : QStringLiteral(" [%1]").arg(defaultText))
                      + QStringLiteral(" "));
    std::fflush(stdout);
    std::string line;
    // End of input or a failed read answers nullopt, as a cancel would. An empty line takes the
    // default instead.
    if (!std::getline(std::cin, line))
        return std::nullopt;
    // The carriage return is stripped so input with CRLF line ends reads the same as LF input.
    const QString text = QString::fromStdString(line).remove(u'\r');
    return text.isEmpty() ? defaultText : text;
}

// Builds an output stream object whose methods write to the captured FILE. Write adds nothing to
// the text. WriteLine with no argument writes only a newline. WriteBlankLines writes as many
// newlines as its argument asks.
static Ref<Dispatch> makeStream(FILE *to)
{
    auto s = makeRef<HostObject>(QStringLiteral("TextStream"));
    s->addMethod(QStringLiteral("Write"), [to](Arguments &a) {
        a.requireCount(1, 1);
        write(to, toString(a[0]));
        return Variant();
    });
    s->addMethod(QStringLiteral("WriteLine"), [to](Arguments &a) {
        a.requireCount(0, 1);
        write(to, (a.count() ? toString(a[0]) : QString()) + u'\n');
        return Variant();
    });
    s->addMethod(QStringLiteral("WriteBlankLines"), [to](Arguments &a) {
        a.requireCount(1, 1);
        write(to, QString(a.toInt(0), u'\n'));
        return Variant();
    });
    return s;
}

// Reads std::cin. At end of input, ReadLine raises a script error rather than answering an empty
// string.
static Ref<Dispatch> makeStdIn()
{
    auto s = makeRef<HostObject>(QStringLiteral("TextStream"));
    s->addMethod(QStringLiteral("ReadLine"), [](Arguments &) {
        std::string line;
        if (!std::getline(std::cin, line))
            throw ScriptError(62);
        return Variant(QString::fromStdString(line).remove(u'\r'));
    });
    s->addMethod(QStringLiteral("ReadAll"), [](Arguments &) {
        // Reads everything left, carriage returns included (unlike ReadLine), so any later read
        // meets the end of the stream.
        std::string all((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
        return Variant(QString::fromStdString(all));
    });
    s->addProperty(QStringLiteral("AtEndOfStream"), [](Arguments &) {
        // peek consumes nothing, but on a terminal it waits until a character or the end of input
        // arrives.
        return Variant(std::cin.peek() == std::char_traits<char>::eof());
    });
    return s;
}

Ref<Dispatch> ScriptRunnerHost::makeWScript(const QString &scriptPath, const QStringList &arguments)
{
    auto ws = makeRef<HostObject>(QStringLiteral("Object"));
    ws->addMethod(QStringLiteral("Echo"), [](Arguments &a) {
        QStringList parts;
        for (int i = 0; i < a.count(); ++i)
            parts.append(a[i].isNull() ? QStringLiteral("Null") : toString(a[i]));
        write(stdout, parts.join(u' ') + u'\n');
        return Variant();
    });
    ws->addMethod(QStringLiteral("Quit"), [](Arguments &a) -> Variant {
        a.requireCount(0, 1);
        // Quit never returns a value. It throws ScriptQuit with the code, 0 when none is given,
        // and main later reads that code from the engine's quitCode.
        throw ScriptQuit{a.toInt(0, 0)};
    });
    ws->addMethod(QStringLiteral("Sleep"), [](Arguments &a) {
        a.requireCount(1, 1);
        // A negative duration is clamped to 0 rather than being converted to a huge unsigned wait.
        QThread::msleep(ulong(std::max(0, a.toInt(0))));
        return Variant();
    });
    // The arguments become Variants once. Each lambda captures its own copy, so the collection
    // cannot change during the run.
    QList<Variant> argValues;
    for (const QString &s : arguments)
        argValues.append(Variant(s));
    auto args = makeRef<HostObject>(QStringLiteral("Object"));
    args->addIndexedProperty(QStringLiteral("Item"), [argValues](Arguments &a) {
        a.requireCount(1, 1);
        const int i = a.toInt(0);
        // Indices start at 0. With two arguments, index 2 or -1 raises SubscriptOutOfRange.
        if (i < 0 || i >= argValues.size())
            throw ScriptError(Err::SubscriptOutOfRange);
        return argValues[i];
    }, {}, DispIdValue);
    args->addProperty(QStringLiteral("Count"), [argValues](Arguments &) { return Variant(int32_t(argValues.size())); });
    args->addProperty(QStringLiteral("Length"), [argValues](Arguments &) { return Variant(int32_t(argValues.size())); });
    args->setEnumerator([argValues] { return argValues; });
    // The collection, and the streams below, are built once, so every read of the property answers
    // the same object.
    const Variant argsValue(args);
    ws->addProperty(QStringLiteral("Arguments"), [argsValue](Arguments &) { return argsValue; });
    const Variant out(makeStream(stdout)), err(makeStream(stderr)), in(makeStdIn());
    ws->addProperty(QStringLiteral("StdOut"), [out](Arguments &) { return out; });
    ws->addProperty(QStringLiteral("StdErr"), [err](Arguments &) { return err; });
    ws->addProperty(QStringLiteral("StdIn"), [in](Arguments &) { return in; });
    const QFileInfo info(scriptPath);
    // main passes the first file here, so scripts in later files also see that first file's name
    // and path.
    ws->addProperty(QStringLiteral("ScriptName"), [n = info.fileName()](Arguments &) { return Variant(n); });
    ws->addProperty(QStringLiteral("ScriptFullName"), [n = info.absoluteFilePath()](Arguments &) { return Variant(n); });
    ws->addProperty(QStringLiteral("Name"), [](Arguments &) { return Variant(QStringLiteral("Windows Script Host")); });
    ws->addProperty(QStringLiteral("Version"), [](Arguments &) { return Variant(QStringLiteral("5.8")); });
    ws->setDefaultMember(QStringLiteral("Name"));
    return ws;
}

// Every member starts as an empty string or 0. Fields match member names without regard to case.
// An unknown field is reported on stderr and skipped, and the rest still apply.
Ref<Dispatch> ScriptRunnerHost::makeSampleCall(const QList<QPair<QString, QString>> &fields)
{
    static const char *const kStrings[] = {
        "Appearance", "RemoteName", "RemoteNumber", "CalledIdName", "CalledIdNumber", "CallerIdName",
        "CallerIdNumber", "CalledPartyFriendlyName", "CallingPartyId", "CallStateDesc", "Comment",
        "ConnectedIdName", "ConnectedIdNumber", "DisplayableAddress", "OriginDesc", "RedirectingIdName",
        "RedirectingIdNumber", "RedirectionIdName", "RedirectionIdNumber",
    };
    static const char *const kIntegers[] = {"CallID", "CallState", "Origin", "Trunk"};
    // The table is shared, so all getters, setters and GetAccountCode see the same values, and a
    // script's writes last from one event to the next.
    auto values = std::make_shared<QHash<QString, Variant>>();
    QHash<QString, QString> names; // lower-case -> member name
    for (const char *n : kStrings) {
        values->insert(QString::fromLatin1(n), Variant(QString()));
        names.insert(QString::fromLatin1(n).toLower(), QString::fromLatin1(n));
    }
    for (const char *n : kIntegers) {
        values->insert(QString::fromLatin1(n), Variant(int32_t(0)));
        names.insert(QString::fromLatin1(n).toLower(), QString::fromLatin1(n));
    }
    for (const auto &[field, value] : fields) {
        const QString name = names.value(field.toLower());
        if (name.isEmpty()) {
            std::fprintf(stderr, "halcyte-vbs: the call has no field %s\n", qPrintable(field));
            continue;
        }
        // The seeded type decides the conversion. Integer members use toInt, which gives 0 for
        // text that is not a number, so CallState=abc stores 0.
        if ((*values)[name].type() == Variant::Type::Long)
            (*values)[name] = Variant(int32_t(value.toInt()));
        else
            (*values)[name] = Variant(value);
    }
    auto call = makeRef<HostObject>(QStringLiteral("WhcCallRec"));
    call->addMethod(QStringLiteral("GetAccountCode"), [values](Arguments &) {
        // Only prints a marker with the call's CallID; no code is asked for.
        write(stdout, QStringLiteral("[account code entry for call %1]\n").arg(toString(values->value(QStringLiteral("CallID")))));
        return Variant();
    });
    for (auto it = values->cbegin(); it != values->cend(); ++it) {
        const QString name = it.key();
        const bool isInteger = it.value().type() == Variant::Type::Long;
        // The setter converts the assigned value to the member's seeded type, so a member never
        // changes between integer and string.
        call->addProperty(name, [values, name](Arguments &) { return values->value(name); },
                          [values, name, isInteger](Arguments &a) {
                              (*values)[name] = isInteger ? Variant(toLong(a.newValue())) : Variant(toString(a.newValue()));
                          });
    }
    return call;
}
