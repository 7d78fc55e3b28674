/*
 * Drives the simulated switch from the command line. run settles the socket path and then sends
 * one request, plays a scenario file, or offers a storm of calls, printing each reply as one
 * compact JSON line. Every request goes through send, which opens a SwitchClient on first use and
 * reuses it afterwards. A SimError from any step ends the run with an error object and exit code
 * 2, and a reply whose ok is not true gives exit code 1.
 */
#include "SimTool.h"

#include "SimError.h"
#include "SimRequest.h"
#include "SwitchClient.h"
#include "SwitchControlServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <deque>

namespace {

bool isOk(const QJsonObject &reply)
{
    // A missing or non-boolean ok counts as failure.
    return reply.value(QLatin1String("ok")).toBool();
}

int positiveNumber(const QString &text, const char *what)
{
    bool ok = false;
    // Zero is accepted; negative or non-numeric text throws.
    const int value = text.toInt(&ok);
    if (!ok || value < 0)
        throw SimError(QStringLiteral("%1 must be a whole number, not \"%2\".").arg(QLatin1String(what), text));
    return value;
}

void sleepMs(qint64 ms)
{
    // A delay of zero or less returns at once, so callers can pass times that are already past.
    if (ms > 0)
        QThread::msleep(quint64(ms));
}

} // namespace

SimTool::SimTool(QTextStream &out)
    : m_out(out)
    , m_socketPath(SwitchControlServer::defaultPath())
{
}

SimTool::~SimTool() = default;

QString SimTool::usage()
{
    return QStringLiteral(
        "Usage: halcyte-sim [--socket PATH] COMMAND [ARGUMENTS]\n"
        "Drives the simulated switch of a running QEL Halcyte client.\n"
        "\n"
        "  offer LINE [--number N] [--name TEXT] [--trunk T] [--origin BITS]\n"
        "             [--string NAME=TEXT]... [--buffer NAME=TEXT]...\n"
        "  dial LINE NUMBER          someone at LINE's desk dials NUMBER\n"
        "  answer CALL               the far end answers CALL\n"
        "  reject CALL [--busy]      the outside number refuses CALL\n"
        "  hangup CALL               the far end hangs up CALL\n"
        "  digits CALL DIGITS        the far end sends touch tones\n"
        "  set CALL [--string NAME=TEXT]... [--buffer NAME=TEXT]...\n"
        "  mwi LINE on|off           the line's message-waiting lamp\n"
        "  list                      the calls and parked calls\n"
        "  lines                     the switch's lines\n"
        "  play FILE                 one action a line: [after MS] COMMAND, or wait MS;\n"
        "                            $N is the call the N-th offer or dial made, $last the latest\n"
        "  storm N RATE LINE[,LINE...] [--hangup-after MS]\n"
        "                            offers N calls, RATE a second\n"
        "\n"
        "Each result is printed as one JSON object a line.\n");
}

int SimTool::run(const QStringList &arguments)
{
    QStringList words = arguments;
    try {
        // Help is recognised only as the first word, before any --socket.
        if (words.value(0) == QLatin1String("--help") || words.value(0) == QLatin1String("-h")) {
            m_out << usage();
            return 0;
        }
        // --socket is taken only as the first word and is removed before the command is read.
        if (words.value(0) == QLatin1String("--socket")) {
            if (words.size() < 2)
                throw SimError(QStringLiteral("--socket needs a path."));
            m_socketPath = words[1];
            words.remove(0, 2);
        }
        if (words.isEmpty())
            throw SimError(QStringLiteral("No command given; see halcyte-sim --help."));
        if (words.first() == QLatin1String("play"))
            return runScenario(words);
        if (words.first() == QLatin1String("storm"))
            return runStorm(words);
        return runOne(words);
    } catch (const SimError &error) {
        print({{QStringLiteral("ok"), false}, {QStringLiteral("error"), QString::fromUtf8(error.what())}});
        return 2;
    }
}

QJsonObject SimTool::send(const QJsonObject &request)
{
    // The client is created on first use, so help and argument errors never connect; m_socketPath
    // must be final by then.
    if (!m_client)
        m_client = std::make_unique<SwitchClient>(m_socketPath);
    return m_client->request(request);
}

void SimTool::print(const QJsonObject &object)
{
    m_out << QJsonDocument(object).toJson(QJsonDocument::Compact) << '\n';
    // Flushing makes each reply appear while a scenario or storm is still running.
    m_out.flush();
}

int SimTool::runOne(const QStringList &words)
{
    const QJsonObject reply = send(simRequestFromWords(words));
    print(reply);
    return isOk(reply) ? 0 : 1;
}

int SimTool::runScenario(const QStringList &words)
{
    if (words.size() != 2)
        throw SimError(QStringLiteral("play takes one scenario file."));
    QFile file(words[1]);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw SimError(QStringLiteral("Cannot read the scenario %1: %2").arg(words[1], file.errorString()));

    // $N is 1-based and counts the calls made so far; $last is the most recent one.
    static const QRegularExpression callReference(QStringLiteral("^\\$(\\d+|last)$"));
    QList<int> calls;
    int lineNumber = 0;
    int result = 0;
    while (!file.atEnd()) {
        // Blank and comment lines are counted too, so error positions match the file's own line
        // numbers.
        ++lineNumber;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QStringList action = QProcess::splitCommand(line);
        try {
            if (action.first() == QLatin1String("wait")) {
                if (action.size() != 2)
                    throw SimError(QStringLiteral("wait takes a number of milliseconds."));
                sleepMs(positiveNumber(action[1], "The wait"));
                continue;
            }
            if (action.first() == QLatin1String("after")) {
                if (action.size() < 3)
                    throw SimError(QStringLiteral("after takes milliseconds and a command."));
                sleepMs(positiveNumber(action[1], "The delay"));
                // After the delay, the prefix is dropped and the rest runs as an ordinary command.
                action.remove(0, 2);
            }
            for (QString &word : action) {
                const QRegularExpressionMatch match = callReference.match(word);
                if (!match.hasMatch())
                    continue;
                const QString which = match.captured(1);
                // $2 gives index 1. $0, or $last before any call, gives -1 and is rejected.
                const qsizetype index = which == QLatin1String("last") ? calls.size() - 1 : which.toInt() - 1;
                if (index < 0 || index >= calls.size())
                    throw SimError(QStringLiteral("%1 names no call made so far.").arg(word));
                word = QString::number(calls[index]);
            }
            const QJsonObject request = simRequestFromWords(action);
            QJsonObject reply = send(request);
            const QString op = request.value(QLatin1String("op")).toString();
            // Only successful offer and dial replies add a call, so $N counts successful ones.
            if (isOk(reply) && (op == QLatin1String("offer") || op == QLatin1String("dial")))
                calls << reply.value(QLatin1String("call")).toInt();
            // A failed reply does not stop the scenario; later lines still run, and the exit code
            // becomes 1.
            if (!isOk(reply))
                result = 1;
            reply.insert(QStringLiteral("scenarioLine"), lineNumber);
            print(reply);
        } catch (const SimError &error) {
            // Prefixes the file and line, as in "calls.txt:4: Missing line.", and ends the
            // scenario; run then prints it and returns 2.
            throw SimError(QStringLiteral("%1:%2: %3").arg(words[1]).arg(lineNumber).arg(QString::fromUtf8(error.what())));
        }
    }
    return result;
}

int SimTool::runStorm(const QStringList &words)
{
    QStringList args = words.mid(1);
    int hangupAfter = -1;
    // The option may stand anywhere and is removed before the remaining words are counted.
    const qsizetype option = args.indexOf(QStringLiteral("--hangup-after"));
    if (option >= 0) {
        if (option + 1 >= args.size())
            throw SimError(QStringLiteral("--hangup-after needs milliseconds."));
        hangupAfter = positiveNumber(args[option + 1], "--hangup-after");
        args.remove(option, 2);
    }
    if (args.size() != 3)
        throw SimError(QStringLiteral("storm takes N RATE LINE[,LINE...] [--hangup-after MS]."));
    const int count = positiveNumber(args[0], "N");
    const int rate = positiveNumber(args[1], "RATE");
    if (rate == 0)
        throw SimError(QStringLiteral("RATE must be at least 1 call a second."));
    // Empty pieces are dropped, so "201,,202" gives two lines.
    const QStringList lines = args[2].split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        throw SimError(QStringLiteral("storm needs a line."));

    struct Pending
    {
        // due is in milliseconds on clock.
        qint64 due;
        int call;
    };
    std::deque<Pending> hangups;
    int offered = 0;
    int refused = 0;
    int hungUp = 0;
    QElapsedTimer clock;
    clock.start();
    const auto hangUpDue = [&](bool all) {
        // With all false, only hangups already due are sent; with all true, every pending one is
        // sent in order, each after sleeping until it falls due.
        while (!hangups.empty() && (all || hangups.front().due <= clock.elapsed())) {
            sleepMs(hangups.front().due - clock.elapsed());
            // The client may have ended the call already; that is no failure.
            if (isOk(send({{QStringLiteral("op"), QStringLiteral("hangup")}, {QStringLiteral("call"), hangups.front().call}})))
                ++hungUp;
            hangups.pop_front();
        }
    };

    for (int i = 0; i < count; ++i) {
        // Offer i is due at i * 1000 / rate ms, so rate 4 gives offers at 0, 250, 500 and 750 ms.
        const qint64 due = qint64(i) * 1000 / rate;
        while (clock.elapsed() < due) {
            hangUpDue(false);
            // Sleeps until the next offer or the next hangup, whichever comes first; with no
            // hangups pending, the second operand is never the smaller one.
            sleepMs(std::min<qint64>(due - clock.elapsed(), hangups.empty() ? due : hangups.front().due - clock.elapsed()));
        }
        // Lines are used in turn, caller numbers run 5550000, 5550001 and so on, and the names
        // count from 1.
        QJsonObject reply = send({{QStringLiteral("op"), QStringLiteral("offer")},
                                  {QStringLiteral("line"), lines[i % lines.size()]},
                                  {QStringLiteral("callerNumber"), QString::number(5550000 + i)},
                                  {QStringLiteral("callerName"), QStringLiteral("Storm caller %1").arg(i + 1)}});
        if (isOk(reply)) {
            ++offered;
            if (hangupAfter >= 0)
                hangups.push_back({clock.elapsed() + hangupAfter, reply.value(QLatin1String("call")).toInt()});
        } else {
            ++refused;
        }
        print(reply);
    }
    // After the last offer, every outstanding hangup is still sent before the summary.
    hangUpDue(true);
    const qint64 elapsed = clock.elapsed();
    print({{QStringLiteral("ok"), refused == 0},
           {QStringLiteral("storm"), count},
           {QStringLiteral("offered"), offered},
           {QStringLiteral("refused"), refused},
           {QStringLiteral("hungUp"), hungUp},
           {QStringLiteral("elapsedMs"), elapsed},
           {QStringLiteral("callsPerSecond"), elapsed > 0 ? offered * 1000.0 / double(elapsed) : double(offered)}});
    return refused == 0 ? 0 : 1;
}
