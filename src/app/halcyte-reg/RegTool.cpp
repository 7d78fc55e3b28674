/*
 * Runs the halcyte-reg commands QUERY, ADD, DELETE, IMPORT and EXPORT on the registry hives. run
 * splits the words into an Arguments, checks them against that command's switch lists and
 * positional counts, and calls its handler. Handlers print to m_out, ask questions through
 * confirm, and return false only when a question was answered No or could not be read. Writes are
 * grouped in RegistryTransaction objects, so several changes land together or not at all. Any
 * RegistryError or ToolError ends up in run, which prints it as "ERROR:" on m_err and returns exit
 * code 1.
 */
#include "RegTool.h"

#include "RegFileReader.h"
#include "RegFileWriter.h"
#include "RegValue.h"
#include "ToolError.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <algorithm>

#include <memory>
#include <optional>

using namespace Registry;

namespace {

// Every not-found case prints this same message, which also replaces the text of any RegistryError
// of kind NotFound.
const QString kNotFound = QStringLiteral("The system was unable to find the specified registry key or value.");

QString valueLabel(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("(Default)") : name;
}

// The key as stored: the spelling of each element as it was created, which
// the output shows whatever letter case the command line used.
RegistryKey openAsStored(const KeyPath &path, Access access)
{
    // Starts at the hive root, then goes down one element at a time, matching each name by case
    // folding; the first element with no match throws NotFound.
    RegistryKey key = RegistryKey::open(path.hive, QString(), access);
    for (const QString &element : path.path.split(u'\\', Qt::SkipEmptyParts)) {
        const QString folded = element.toCaseFolded();
        const QStringList children = key.subKeyNames();
        // If several children differ only in letter case, the first one listed is taken.
        const auto stored = std::find_if(children.begin(), children.end(), [&folded](const QString &child) {
            return child.toCaseFolded() == folded;
        });
        if (stored == children.end())
            throw RegistryError(RegistryError::Kind::NotFound, kNotFound);
        key = key.openSubKey(*stored, access);
    }
    return key;
}

// The value name as stored, or the name asked for when there is none.
QString storedValueName(const RegistryKey &key, const QString &name)
{
    // Matches case-insensitively, like the lookup of key names.
    const QString folded = name.toCaseFolded();
    for (const QString &stored : key.valueNames()) {
        if (stored.toCaseFolded() == folded)
            return stored;
    }
    return name;
}

// A syntax error of one command, with the pointer to its help.
ToolError syntaxError(const QString &command, const QString &what = QStringLiteral("Invalid syntax."))
{
    // The command is written in upper case in the hint, so "query" gives "halcyte-reg QUERY /?".
    return ToolError(QStringLiteral("%1\nType \"halcyte-reg %2 /?\" for usage.").arg(what, command.toUpper()));
}

} // namespace

// One command line split into its positional arguments and switches. A word
// is a switch only when it is one the command knows (so "/tmp/a.reg" stays a
// file name); switches taking data take the next word whatever it is.
struct RegTool::Arguments
{
    QString command;
    QStringList positional;
    QHash<QString, QString> switches;   // lower-case name without "/" or "-"

    bool has(const char *name) const { return switches.contains(QLatin1StringView(name)); }
    QString value(const char *name) const { return switches.value(QLatin1StringView(name)); }

    KeyPath key(int index = 0) const
    {
        // A missing index gives an empty string through value(), which parse refuses, so a missing
        // key also reports "Invalid key name".
        const std::optional<KeyPath> key = KeyPath::parse(positional.value(index));
        if (!key)
            throw syntaxError(command, QStringLiteral("Invalid key name."));
        return *key;
    }

    // The value named by /v NAME or /ve; none when neither is given.
    std::optional<QString> valueName() const
    {
        // Giving /v and /ve together is a syntax error, not a choice of one of them.
        if (has("v") && has("ve"))
            throw syntaxError(command);
        if (has("v"))
            return value("v");
        if (has("ve"))
            return QString();
        return std::nullopt;
    }
};

RegTool::RegTool(QTextStream &in, QTextStream &out, QTextStream &err)
    : m_in(in)
    , m_out(out)
    , m_err(err)
{
}

QString RegTool::usage()
{
    return QStringLiteral(
        "Usage:\n"
        "  halcyte-reg QUERY KEY [/v NAME | /ve] [/s]\n"
        "  halcyte-reg ADD KEY [/v NAME | /ve] [/t TYPE] [/s SEPARATOR] [/d DATA] [/f]\n"
        "  halcyte-reg DELETE KEY [/v NAME | /ve | /va] [/f]\n"
        "  halcyte-reg IMPORT FILE\n"
        "  halcyte-reg EXPORT KEY FILE [/y] [/reg4]\n"
        "\n"
        "  KEY          HIVE\\SUBKEY, HIVE being HKEY_CURRENT_USER (HKCU) or\n"
        "               HKEY_LOCAL_MACHINE (HKLM)\n"
        "  /v NAME      the value NAME; /ve the default value; /va every value\n"
        "  /s           QUERY: the key and all its subkeys\n"
        "  /s SEPARATOR ADD: separates the strings of REG_MULTI_SZ data (default \\0)\n"
        "  /t TYPE      REG_SZ (default), REG_DWORD, REG_MULTI_SZ or REG_BINARY\n"
        "  /d DATA      text; a DWORD in decimal or 0x hex; binary as hex digits\n"
        "  /f           add or delete without asking\n"
        "  /y           overwrite FILE without asking\n"
        "  /reg4        write a REGEDIT4 file (UTF-8) instead of a version 5.00\n"
        "               file (UTF-16LE)\n"
        "\n"
        "IMPORT reads both .reg formats and applies the whole file or nothing.\n"
        "The hives are $XDG_CONFIG_HOME/qelmark/user.hive (HKCU) and machine.hive\n"
        "(HKLM), or the file named by HALCYTE_MACHINE_HIVE for HKLM.\n"
        "Exit code: 0 on success; 1 on error, and when a question was answered No\n"
        "or could not be asked (no terminal) and nothing was written.\n");
}

int RegTool::run(const QStringList &words)
{
    using Handler = bool (RegTool::*)(const Arguments &);
    // Switch names are lower case and without their "/" or "-"; a word matching neither list is
    // taken as positional.
    struct Command
    {
        const char *name;
        Handler handler;
        QStringList flags;        // switches without data
        QStringList withData;     // switches followed by their data
        int minPositional;
        int maxPositional;
    };
    // "s" is a flag for query (search the subtree) but takes data for add (the separator); each
    // command matches words only against its own lists.
    const QList<Command> commands{
        {"query", &RegTool::query, {"ve", "s"}, {"v"}, 1, 1},
        {"add", &RegTool::add, {"ve", "f"}, {"v", "t", "d", "s"}, 1, 1},
        {"delete", &RegTool::remove, {"ve", "va", "f"}, {"v"}, 1, 1},
        {"import", &RegTool::importFile, {}, {}, 1, 1},
        {"export", &RegTool::exportKey, {"y", "reg4"}, {}, 2, 2},
    };

    const auto isHelp = [](const QString &word) {
        return word == QLatin1StringView("/?") || word == QLatin1StringView("-?") || word == QLatin1StringView("-h")
               || word == QLatin1StringView("--help");
    };
    try {
        // A bare call prints usage to the error stream and exits with 1; asking for help prints it
        // to the output stream and exits with 0.
        if (words.isEmpty() || isHelp(words.first())) {
            (words.isEmpty() ? m_err : m_out) << usage();
            return words.isEmpty() ? 1 : 0;
        }
        const QString name = words.first().toLower();
        const auto command = std::find_if(commands.begin(), commands.end(), [&name](const Command &c) {
            return name == QLatin1StringView(c.name);
        });
        if (command == commands.end())
            throw ToolError(QStringLiteral("Invalid syntax: unknown command \"%1\".\nType \"halcyte-reg /?\" for usage.")
                                .arg(words.first()));

        Arguments arguments;
        arguments.command = name;
        for (qsizetype i = 1; i < words.size(); ++i) {
            const QString &word = words.at(i);
            if (isHelp(word)) {
                m_out << usage();
                return 0;
            }
            // A lone "/" or "-" is too short to be a switch and counts as positional.
            const bool switchLike = word.size() > 1 && (word.startsWith(u'/') || word.startsWith(u'-'));
            const QString switchName = word.mid(1).toLower();
            // A switch given twice is a syntax error. A switch that needs data but is the last
            // word is one as well.
            if (switchLike && command->flags.contains(switchName)) {
                if (arguments.switches.contains(switchName))
                    throw syntaxError(name);
                arguments.switches.insert(switchName, QString());
            } else if (switchLike && command->withData.contains(switchName)) {
                if (arguments.switches.contains(switchName) || i + 1 >= words.size())
                    throw syntaxError(name);
                // The next word is taken whatever it looks like, so "/d /f" sets the data to "/f".
                arguments.switches.insert(switchName, words.at(++i));
            } else {
                arguments.positional.append(word);
            }
        }
        // Positional counts are checked only after every switch has been consumed, so switches may
        // come before or after the key.
        if (arguments.positional.size() < command->minPositional
            || arguments.positional.size() > command->maxPositional)
            throw syntaxError(name);

        // The handler returns false after canceled(), which makes the exit code 1 even though
        // nothing failed.
        const bool done = (this->*command->handler)(arguments);
        m_out.flush();
        return done ? 0 : 1;
    } catch (const RegistryError &e) {
        // Output already written is flushed first, so it appears before the error message when
        // both streams go to one terminal.
        m_out.flush();
        m_err << "ERROR: " << (e.kind() == RegistryError::Kind::NotFound ? kNotFound : e.message()) << Qt::endl;
    } catch (const ToolError &e) {
        m_out.flush();
        m_err << "ERROR: " << QString::fromUtf8(e.what()) << Qt::endl;
    }
    return 1;
}

void RegTool::printValues(const RegistryKey &key, const QStringList &names)
{
    for (const QString &name : names)
        printValue(name, RegValue::read(key, name));
}

void RegTool::printValue(const QString &name, const RegValue &value)
{
    // Four spaces before and between the name, type and data, so "(Default)    REG_SZ    text" is
    // one output line.
    m_out << "    " << valueLabel(name) << "    " << valueTypeName(value.type) << "    " << value.displayText() << '\n';
}

bool RegTool::query(const Arguments &arguments)
{
    const KeyPath path = arguments.key();
    const std::optional<QString> name = arguments.valueName();
    const RegistryKey key = openAsStored(path, Access::ReadOnly);

    // With both a name and /s, the whole subtree is searched for values with that name, compared
    // case-insensitively; the count is printed even when nothing matched.
    if (name && arguments.has("s")) {
        // A search of the subtree for the value.
        const QString folded = name->toCaseFolded();
        // Counts every matching value in every key that walk visits; each match prints its key's
        // path above it.
        int matches = 0;
        key.walk([&](const QString &fullPath, const QList<RegistryValue> &values) {
            for (const RegistryValue &value : values) {
                if (value.name.toCaseFolded() != folded)
                    continue;
                m_out << '\n' << fullPath << '\n';
                printValue(value.name, RegValue::from(value));
                ++matches;
            }
        });
        m_out << "\nEnd of search: " << matches << " match(es) found.\n";
        return true;
    }
    // /s alone lists every key that walk visits, each with all its values.
    if (arguments.has("s")) {
        key.walk([&](const QString &fullPath, const QList<RegistryValue> &values) {
            m_out << '\n' << fullPath << '\n';
            for (const RegistryValue &value : values)
                printValue(value.name, RegValue::from(value));
        });
        return true;
    }

    if (name) {
        m_out << '\n' << key.fullPath() << '\n';
        // A default value that was never set is not an error: it gets the same placeholder line
        // that reg.exe prints, while any other missing name throws NotFound.
        if (key.hasValue(*name)) {
            printValues(key, {storedValueName(key, *name)});
        } else if (name->isEmpty()) {
            m_out << "    (Default)    REG_SZ    (value not set)\n";
        } else {
            throw RegistryError(RegistryError::Kind::NotFound, kNotFound);
        }
        m_out << '\n';
        return true;
    }

    // With no /v, /ve or /s: the key's values, then a blank line only when both values and subkeys
    // exist, then the full path of each direct subkey.
    const QStringList values = key.valueNames();
    m_out << '\n' << key.fullPath() << '\n';
    printValues(key, values);
    const QStringList children = key.subKeyNames();
    if (!values.isEmpty() && !children.isEmpty())
        m_out << '\n';
    for (const QString &child : children)
        m_out << key.fullPath() << '\\' << child << '\n';
    return true;
}

bool RegTool::add(const Arguments &arguments)
{
    const KeyPath path = arguments.key();
    std::optional<QString> name = arguments.valueName();
    // Data or a type without a value name set the default value, as reg.exe does.
    if (!name && (arguments.has("d") || arguments.has("t")))
        name = QString();

    // REG_SZ is the type when /t is missing; a type that parseValueTypeName does not know is
    // refused before anything is opened.
    ValueType type = ValueType::String;
    if (arguments.has("t") && !parseValueTypeName(arguments.value("t"), &type)) {
        throw ToolError(QStringLiteral("Invalid type \"%1\": the hives keep REG_SZ, REG_DWORD, REG_MULTI_SZ and "
                                       "REG_BINARY values.")
                            .arg(arguments.value("t")));
    }
    // /s is accepted only with REG_MULTI_SZ and a separator that is not empty.
    if (arguments.has("s") && (type != ValueType::MultiString || arguments.value("s").isEmpty()))
        throw syntaxError(arguments.command, QStringLiteral("/s needs /t REG_MULTI_SZ and a separator."));
    // The default separator is the two characters "\0", as the usage text says for REG_MULTI_SZ.
    const QString separator = arguments.has("s") ? arguments.value("s") : QStringLiteral("\\0");
    // Built before any question or write, so bad /d data fails without touching the hive.
    const RegValue value = RegValue::fromArgument(type, arguments.value("d"), separator);

    // The question is asked only for a value that already exists, and only when neither the key is
    // missing nor /f was given; answering No returns before the transaction starts.
    if (name && !arguments.has("f") && RegistryKey::exists(path.hive, path.path)
        && RegistryKey::open(path.hive, path.path, Access::ReadOnly).hasValue(*name)
        && !confirm(QStringLiteral("Value %1 exists, overwrite(Yes/No)? ").arg(valueLabel(*name))))
        return canceled();

    // The key is opened with the same call import uses for [KEY] lines, inside the transaction;
    // with no value name, only the key is opened.
    RegistryTransaction transaction(path.hive);
    RegistryKey key = RegistryKey::open(path.hive, path.path, Access::FullAccess, true);
    if (name)
        value.writeTo(key, *name);
    transaction.commit();
    return succeeded();
}

bool RegTool::remove(const Arguments &arguments)
{
    const KeyPath path = arguments.key();
    const std::optional<QString> name = arguments.valueName();
    const bool force = arguments.has("f");
    if (arguments.has("va") && name)
        throw syntaxError(arguments.command);
    // Opening with the stored spelling fails for a missing key before any question is asked.
    RegistryKey key = openAsStored(path, Access::FullAccess);

    if (name) {
        if (!key.hasValue(*name))
            throw RegistryError(RegistryError::Kind::NotFound, kNotFound);
        if (!force && !confirm(QStringLiteral("Delete the registry value %1 (Yes/No)? ")
                                     .arg(valueLabel(storedValueName(key, *name)))))
            return canceled();
        // A single value is deleted directly, with no transaction of its own.
        key.deleteValue(*name);
    } else if (arguments.has("va")) {
        if (!force
            && !confirm(QStringLiteral("Delete all values under the registry key %1 (Yes/No)? ").arg(key.fullPath())))
            return canceled();
        // A transaction around /va, so the values of the key are either all deleted or none are.
        RegistryTransaction transaction(path.hive);
        for (const QString &value : key.valueNames())
            key.deleteValue(value);
        transaction.commit();
    } else {
        // An empty path means the hive's root, which has no parent to delete it from.
        if (path.path.isEmpty())
            throw syntaxError(arguments.command, QStringLiteral("Invalid key name: a hive cannot be deleted."));
        if (!force
            && !confirm(QStringLiteral("Permanently delete the registry key %1 (Yes/No)? ").arg(key.fullPath())))
            return canceled();
        // The key is deleted through its parent, by the leaf name spelled as given on the command
        // line.
        const KeyPath parent = path.parent();
        RegistryKey::open(parent.hive, parent.path, Access::FullAccess).deleteSubKey(path.leafName());
    }
    return succeeded();
}

bool RegTool::importFile(const Arguments &arguments)
{
    // Far more than the hives of a telephony client ever hold; reading stops
    // there, so a device that never ends cannot fill the memory.
    constexpr qint64 kMaxFileSize = 32 << 20;
    // The size limit is 32 << 20 bytes, which is 33,554,432 (32 MB).
    const QString fileName = arguments.positional.first();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ToolError(QStringLiteral("Cannot open %1: %2").arg(fileName, file.errorString()));
    const auto tooLarge = [&fileName] {
        return ToolError(QStringLiteral("%1 is larger than %2 MB, more than a registry file of these hives can be; "
                                        "nothing was imported.")
                             .arg(fileName)
                             .arg(kMaxFileSize >> 20));
    };
    // The reported size catches an ordinary large file before anything is read.
    if (file.size() > kMaxFileSize)
        throw tooLarge();
    // Reading one byte past the limit catches a stream that is longer than its reported size, such
    // as a device with no fixed size.
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    if (bytes.size() > kMaxFileSize)
        throw tooLarge();
    // The whole file is parsed before any transaction opens, so a syntax fault changes nothing.
    const QList<RegFileEntry> entries = RegFileReader::parse(bytes);

    // One transaction per hive, taken in a fixed order so two imports never
    // wait for each other; the file applies whole or not at all.
    std::unique_ptr<RegistryTransaction> transactions[2];
    // A transaction is opened only for a hive that some entry names, and in this fixed order:
    // HKEY_CURRENT_USER first, then HKEY_LOCAL_MACHINE.
    for (Hive hive : {Hive::CurrentUser, Hive::LocalMachine}) {
        if (std::any_of(entries.begin(), entries.end(), [hive](const RegFileEntry &e) { return e.key.hive == hive; }))
            transactions[int(hive)] = std::make_unique<RegistryTransaction>(hive);
    }

    const auto failed = [&fileName](const std::runtime_error &e) {
        return ToolError(QStringLiteral("Importing %1 failed; nothing was changed: %2")
                             .arg(fileName, QString::fromUtf8(e.what())));
    };
    try {
        std::optional<RegistryKey> key;
        // The parser refuses a value that has no open key, so each SetValue and DeleteValue comes
        // after an OpenKey, and key is set when they run.
        for (const RegFileEntry &entry : entries) {
            switch (entry.action) {
            case RegFileEntry::Action::DeleteKey:
                if (entry.key.path.isEmpty())
                    throw ToolError(QStringLiteral("a hive cannot be deleted."));
                // Deleting a key that does not exist is not an error, so the same file can be
                // imported twice.
                if (RegistryKey::exists(entry.key.hive, entry.key.path)) {
                    const KeyPath parent = entry.key.parent();
                    RegistryKey::open(parent.hive, parent.path, Access::FullAccess)
                        .deleteSubKey(entry.key.leafName());
                }
                // Cleared so that no later value can go to the key that was just deleted; the
                // parser already refuses values in that place.
                key.reset();
                break;
            case RegFileEntry::Action::OpenKey:
                key = RegistryKey::open(entry.key.hive, entry.key.path, Access::FullAccess, true);
                break;
            case RegFileEntry::Action::SetValue:
                entry.value.writeTo(*key, entry.name);
                break;
            case RegFileEntry::Action::DeleteValue:
                if (key->hasValue(entry.name))
                    key->deleteValue(entry.name);
                break;
            }
        }
        // Both hives take their changes into their journals before either
        // commits, so a full disk stops the import while both can still be
        // rolled back; the commits then write only their commit marks.
        for (auto &transaction : transactions) {
            if (transaction)
                transaction->prepare();
        }
    } catch (const std::runtime_error &e) {
        // Any failure up to the prepare step is reported as "nothing was changed"; the
        // transactions are then dropped without being committed.
        throw failed(e);
    }

    // Commits run in the fixed order, so a failure after the first commit can only be
    // HKEY_LOCAL_MACHINE failing after HKEY_CURRENT_USER.
    bool committedOne = false;
    for (auto &transaction : transactions) {
        if (!transaction)
            continue;
        try {
            transaction->commit();
        } catch (const RegistryError &e) {
            if (!committedOne)
                throw failed(e);
            throw ToolError(QStringLiteral("Importing %1 failed after the changes to HKEY_CURRENT_USER were "
                                           "committed; those to HKEY_LOCAL_MACHINE were not: %2")
                                .arg(fileName, e.message()));
        }
        committedOne = true;
    }
    return succeeded();
}

bool RegTool::exportKey(const Arguments &arguments)
{
    const KeyPath path = arguments.key();
    const QString fileName = arguments.positional.at(1);
    const RegistryKey key = openAsStored(path, Access::ReadOnly);

    // The question is asked after the key has been opened, so a missing key fails before anyone is
    // asked about the file.
    if (QFileInfo::exists(fileName) && !arguments.has("y")
        && !confirm(QStringLiteral("File %1 already exists, overwrite(Yes/No)? ").arg(fileName)))
        return canceled();

    RegFileWriter writer(arguments.has("reg4") ? RegFileWriter::Format::Regedit4 : RegFileWriter::Format::Version5);
    // walk gives each key with its values; the writer gets one section per key in walk's order.
    key.walk([&writer](const QString &fullPath, const QList<RegistryValue> &values) {
        writer.addKey(fullPath);
        for (const RegistryValue &value : values)
            writer.addValue(value.name, RegValue::from(value));
    });

    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(writer.bytes()) < 0 || !file.commit())
        throw ToolError(QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()));
    return succeeded();
}

bool RegTool::confirm(const QString &question)
{
    // Asks again until the answer is y, yes, n or no, in any letter case and ignoring blanks.
    for (;;) {
        m_out << question;
        m_out.flush();
        QString answer;
        // End of input, as when no terminal is there, counts as No.
        if (!m_in.readLineInto(&answer))
            return false;
        answer = answer.trimmed().toLower();
        if (answer == QLatin1StringView("y") || answer == QLatin1StringView("yes"))
            return true;
        if (answer == QLatin1StringView("n") || answer == QLatin1StringView("no"))
            return false;
    }
}

bool RegTool::succeeded()
{
    m_out << "The operation completed successfully.\n";
    return true;
}

// Returns false so that the exit code is 1 when the user declined and nothing was written.
bool RegTool::canceled()
{
    m_out << "The operation was canceled by the user.\n";
    return false;
}
