/*
 * Builds one JSON request for the switch's control socket from the words of a command. Arguments
 * splits the words after the verb into positional words and --options. simRequestFromWords then
 * takes each verb's positional fields in order, rejects any extra positional word, and lets
 * addOptions copy only the options that verb allows. Any mismatch throws SimError with a message
 * for the user.
 */
#include "SimRequest.h"

#include "SimError.h"

namespace {

// Reads the arguments after the verb: the positional ones in order, then
// options; every option but the flags takes a value.
class Arguments
{
public:
    Arguments(const QStringList &words, const QStringList &flags)
    {
        // Starts at 1 to skip the verb. An option that is not a flag consumes the next word even
        // when that word starts with "--", so "--name --busy" sets name to "--busy".
        for (qsizetype i = 1; i < words.size(); ++i) {
            const QString &word = words[i];
            if (!word.startsWith(QLatin1String("--"))) {
                m_positional << word;
                continue;
            }
            const QString name = word.mid(2);
            if (flags.contains(name)) {
                m_options.append({name, QString()});
                continue;
            }
            // A value option as the last word, such as "offer 201 --name", has no value to take.
            if (i + 1 >= words.size())
                throw SimError(QStringLiteral("The option %1 needs a value.").arg(word));
            m_options.append({name, words[++i]});
        }
    }

    QString positional(int index, const char *what) const
    {
        // The what text names the missing field, as in "Missing number to dial."
        if (index >= m_positional.size())
            throw SimError(QStringLiteral("Missing %1.").arg(QLatin1String(what)));
        return m_positional[index];
    }

    int callId(int index) const
    {
        bool ok = false;
        // The word is read in base 10, so an unresolved "$1" or "abc" is rejected.
        const int id = positional(index, "call number").toInt(&ok);
        if (!ok)
            throw SimError(QStringLiteral("\"%1\" is not a call number.").arg(m_positional[index]));
        return id;
    }

    void expectPositional(int count) const
    {
        // count is the number of positional words the verb uses; only the first extra word is
        // reported.
        if (m_positional.size() > count)
            throw SimError(QStringLiteral("Unexpected argument \"%1\".").arg(m_positional[count]));
    }

    // Fills request with the options; each option must be one of allowed.
    void addOptions(QJsonObject &request, const QStringList &allowed) const
    {
        // Repeated --string and --buffer options gather into one object each; a repeated NAME
        // keeps its last value.
        QJsonObject strings = request.value(QLatin1String("strings")).toObject();
        QJsonObject buffers = request.value(QLatin1String("buffers")).toObject();
        for (const auto &[name, value] : m_options) {
            if (!allowed.contains(name))
                throw SimError(QStringLiteral("Unknown option --%1.").arg(name));
            if (name == QLatin1String("string") || name == QLatin1String("buffer")) {
                const qsizetype eq = value.indexOf(QLatin1Char('='));
                // eq <= 0 rejects text without '=' and an empty NAME such as "=x". "k=" gives an
                // empty value, and "a=b=c" gives NAME a with the value "b=c".
                if (eq <= 0)
                    throw SimError(QStringLiteral("--%1 takes NAME=VALUE.").arg(name));
                (name == QLatin1String("string") ? strings : buffers).insert(value.left(eq), value.mid(eq + 1));
            } else if (name == QLatin1String("name")) {
                request.insert(QStringLiteral("callerName"), value);
            } else if (name == QLatin1String("number")) {
                request.insert(QStringLiteral("callerNumber"), value);
            } else if (name == QLatin1String("trunk") || name == QLatin1String("origin")) {
                bool ok = false;
                // Base 0 takes a C-style prefix, so "0x10" gives 16 and "010" gives 8.
                const int number = value.toInt(&ok, 0);
                if (!ok)
                    throw SimError(QStringLiteral("--%1 takes a number.").arg(name));
                request.insert(name, number);
            } else {
                // The allowed lists let only busy reach this branch, and it is sent as true.
                request.insert(name, true);
            }
        }
        // Empty objects are left out of the request.
        if (!strings.isEmpty())
            request.insert(QStringLiteral("strings"), strings);
        if (!buffers.isEmpty())
            request.insert(QStringLiteral("buffers"), buffers);
    }

private:
    QStringList m_positional;
    QList<std::pair<QString, QString>> m_options;
};

} // namespace

QJsonObject simRequestFromWords(const QStringList &words)
{
    if (words.isEmpty())
        throw SimError(QStringLiteral("No command given."));
    const QString verb = words.first();
    // The words are parsed before the verb is checked, so a missing option value is reported even
    // for an unknown verb.
    const Arguments args(words, {QStringLiteral("busy")});
    // op carries the verb exactly as given.
    QJsonObject request{{QStringLiteral("op"), verb}};

    if (verb == QLatin1String("offer")) {
        request.insert(QStringLiteral("line"), args.positional(0, "line"));
        args.expectPositional(1);
        args.addOptions(request, {"name", "number", "trunk", "origin", "string", "buffer"});
    } else if (verb == QLatin1String("dial")) {
        request.insert(QStringLiteral("line"), args.positional(0, "line"));
        request.insert(QStringLiteral("number"), args.positional(1, "number to dial"));
        args.expectPositional(2);
        args.addOptions(request, {});
    } else if (verb == QLatin1String("answer") || verb == QLatin1String("hangup")) {
        request.insert(QStringLiteral("call"), args.callId(0));
        args.expectPositional(1);
        args.addOptions(request, {});
    } else if (verb == QLatin1String("reject")) {
        request.insert(QStringLiteral("call"), args.callId(0));
        args.expectPositional(1);
        args.addOptions(request, {"busy"});
    } else if (verb == QLatin1String("digits")) {
        request.insert(QStringLiteral("call"), args.callId(0));
        request.insert(QStringLiteral("digits"), args.positional(1, "digits"));
        args.expectPositional(2);
        args.addOptions(request, {});
    } else if (verb == QLatin1String("set")) {
        request.insert(QStringLiteral("call"), args.callId(0));
        args.expectPositional(1);
        args.addOptions(request, {"string", "buffer"});
    } else if (verb == QLatin1String("mwi")) {
        request.insert(QStringLiteral("line"), args.positional(0, "line"));
        const QString state = args.positional(1, "on or off");
        if (state != QLatin1String("on") && state != QLatin1String("off"))
            throw SimError(QStringLiteral("mwi takes on or off, not \"%1\".").arg(state));
        request.insert(QStringLiteral("on"), state == QLatin1String("on"));
        args.expectPositional(2);
        args.addOptions(request, {});
    } else if (verb == QLatin1String("list") || verb == QLatin1String("lines")) {
        // list and lines take no arguments and no options.
        args.expectPositional(0);
        args.addOptions(request, {});
    } else {
        throw SimError(QStringLiteral("Unknown command \"%1\".").arg(verb));
    }
    return request;
}
