// halcyte-dial: checks the dialing rules from the command line.
//
//   halcyte-dial canonical [--country CC --area AC] [--stdin] NUMBER...
//   halcyte-dial translate [--location ID] [--cancel-call-waiting]
//                          [--force-local | --force-long-distance] [--stdin] NUMBER...
#include "AddressTranslator.h"
#include "NumberCanonicalizer.h"
#include "Registry.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

// Collects the numbers to work on: every positional argument after the command word, then, with
// --stdin, each line of standard input. Empty lines are included, and numbers from the command
// line always come first.
QStringList numbersToProcess(const QCommandLineParser &parser)
{
    QStringList numbers = parser.positionalArguments().mid(1);
    if (parser.isSet(QStringLiteral("stdin"))) {
        QTextStream in(stdin);
        QString line;
        while (in.readLineInto(&line))
            numbers.append(line);
    }
    return numbers;
}

// Prints the message to standard error and gives exit code 1, which each command returns straight
// from main.
int fail(const QString &message)
{
    QTextStream(stderr) << message << Qt::endl;
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("halcyte-dial"));
    QCoreApplication::setApplicationVersion(QStringLiteral(HALCYTE_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Shows how the dialing rules treat telephone numbers.\n\n"
        "canonical  prints the canonical form of each number, with the current dialing\n"
        "           location's country and area code as defaults (or --country/--area).\n"
        "translate  prints the digits dialed for each canonical number from the current\n"
        "           dialing location (or --location)."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("canonical or translate"));
    parser.addPositionalArgument(QStringLiteral("numbers"), QStringLiteral("Telephone numbers."), QStringLiteral("[NUMBER...]"));
    parser.addOptions({
        {QStringLiteral("stdin"), QStringLiteral("Also read numbers from standard input, one a line.")},
        {QStringLiteral("country"), QStringLiteral("Default country code (canonical)."), QStringLiteral("CC")},
        {QStringLiteral("area"), QStringLiteral("Default area code (canonical)."), QStringLiteral("AC")},
        {QStringLiteral("location"), QStringLiteral("Dialing location to translate from (translate)."), QStringLiteral("ID")},
        {QStringLiteral("cancel-call-waiting"), QStringLiteral("Dial the call-waiting code first (translate).")},
        {QStringLiteral("force-local"), QStringLiteral("Dial a number of the own country as local (translate).")},
        {QStringLiteral("force-long-distance"), QStringLiteral("Dial a number of the own country as long distance (translate).")},
    });
    // process() handles --help, --version and unknown options itself, ending the program before
    // any command runs.
    parser.process(app);

    // With no command given this is an empty string, which matches neither command and so falls
    // through to the help text.
    const QString command = parser.positionalArguments().value(0);
    QTextStream out(stdout);

    if (command == u"canonical") {
        // With either --country or --area set, both are passed as defaults, with the one not given
        // as an empty string. With neither set, the numbers are canonicalized without explicit
        // defaults.
        const bool withDefaults = parser.isSet(QStringLiteral("country")) || parser.isSet(QStringLiteral("area"));
        const QString country = parser.value(QStringLiteral("country"));
        const QString area = parser.value(QStringLiteral("area"));
        // A CanonicalError on any number stops the loop: the numbers before it have already been
        // printed, and the rest are not processed.
        try {
            for (const QString &number : numbersToProcess(parser)) {
                out << (withDefaults ? Dialing::StringToCanonicalEx(number, country, area)
                                     : Dialing::StringToCanonical(number))
                    << Qt::endl;
            }
        } catch (const Dialing::CanonicalError &e) {
            return fail(QString::fromUtf8(e.what()));
        }
        return 0;
    }

    if (command == u"translate") {
        // Stays empty when --location is absent, so rulesFor decides which rules apply. A value
        // that is not an unsigned integer ends the run with exit code 1.
        std::optional<quint32> location;
        if (parser.isSet(QStringLiteral("location"))) {
            bool ok = false;
            location = parser.value(QStringLiteral("location")).toUInt(&ok);
            if (!ok)
                return fail(QStringLiteral("Invalid location identifier: %1").arg(parser.value(QStringLiteral("location"))));
        }
        // Each switch ORs in its own flag. --force-local and --force-long-distance are not checked
        // against each other, so both can reach translate together.
        quint32 options = 0;
        if (parser.isSet(QStringLiteral("cancel-call-waiting")))
            options |= Locations::DialingRules::CancelCallWaiting;
        if (parser.isSet(QStringLiteral("force-local")))
            options |= Locations::DialingRules::ForceLocal;
        if (parser.isSet(QStringLiteral("force-long-distance")))
            options |= Locations::DialingRules::ForceLongDistance;
        // The rules are looked up once and reused for every number. A failed lookup or translation
        // is reported through fail with exit code 1.
        try {
            const Locations::DialingRules rules = Locations::AddressTranslator::rulesFor(location);
            for (const QString &number : numbersToProcess(parser))
                out << rules.translate(number, options).dialable << Qt::endl;
        } catch (const std::runtime_error &e) {
            return fail(QString::fromUtf8(e.what()));
        }
        return 0;
    }

    // showHelp prints the help and exits with code 2, so control never runs past this line.
    parser.showHelp(2);
}
