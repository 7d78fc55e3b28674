/*
 * Reads and writes typed values under the current user's registry hive. Each path is built from
 * the fixed root, the subclass's settingsPath() and the caller's path, then split at the last
 * backslash into a key and a value name. Reads catch RegistryError and return the caller's
 * default, while writes let it propagate. Booleans are stored as text and parsed leniently, and
 * integers also accept numeric text.
 */
#include "TdmQelConfig.h"

#include "MessagePresenter.h"
#include "Registry.h"
#include "TcpIpParameters.h"

using namespace Registry;

namespace {

// Targets that both current parameters are compared with, and that are written together when the
// user agrees.
constexpr quint32 TargetMaxUserPort = 65534;
constexpr quint32 TargetTcpTimedWaitDelay = 30;

const QString CheckTcpIpPath = QStringLiteral("Check TCP/IP Configuration");

const QString TuningQuestion = QStringLiteral(
    "Halcyte believes that it can improve your TCP/IP performance by increasing the maximum port number that can "
    "be used when a program requests any available user port from the system and decreasing the amount of time "
    "required to release a connection.");
const QString TuningCaption = QStringLiteral("May Halcyte Alter TCP/IP?");

// Splits "A\B\Value" into the key path "A\B" and the value name "Value".
std::pair<QString, QString> splitPath(const QString &path)
{
    // Example: "<root>\<application>\App\Top" gives key "<root>\<application>\App" and value
    // "Top"; paths from fullPath always contain a backslash because the root does.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('\\'));
    if (slash < 0)
        return {QString(), path};
    return {path.left(slash), path.mid(slash + 1)};
}

std::optional<qint32> wholeNumber(const QString &text)
{
    bool ok = false;
    // Text is trimmed first, so " 42 " gives 42; "4x", empty text or a number outside qint32 fails
    // and yields nullopt.
    const qint32 value = text.trimmed().toInt(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

TdmQelConfig::TdmQelConfig(QObject *parent)
    : QObject(parent)
{
}

QString TdmQelConfig::rootPath()
{
    return QStringLiteral("Software\\Qelmark Systems");
}

QString TdmQelConfig::fullPath(const QString &path) const
{
    QString full = rootPath();
    // Each part is joined with one backslash only when non-empty, so an empty settingsPath() and
    // path "Call Logging" give "<root>\Call Logging".
    if (!settingsPath().isEmpty())
        full += QLatin1Char('\\') + settingsPath();
    if (!path.isEmpty())
        full += QLatin1Char('\\') + path;
    return full;
}

qint32 TdmQelConfig::ReadInteger(const QString &path, qint32 defaultValue) const
{
    const auto [keyPath, name] = splitPath(fullPath(path));
    try {
        const RegistryKey key = RegistryKey::open(Hive::CurrentUser, keyPath, Access::ReadOnly);
        // A DWORD is reinterpreted as signed, so a value written as -1 reads back as -1; a string
        // value is parsed as a whole number, and any other type gives the default.
        switch (key.valueType(name)) {
        case ValueType::DWord:
            return qint32(key.readDWord(name));
        case ValueType::String:
            return wholeNumber(key.readString(name)).value_or(defaultValue);
        default:
            return defaultValue;
        }
    } catch (const RegistryError &) {
        return defaultValue;
    }
}

void TdmQelConfig::WriteInteger(const QString &path, qint32 value)
{
    const auto [keyPath, name] = splitPath(fullPath(path));
    // No catch here: a RegistryError from opening or writing reaches the caller.
    RegistryKey::open(Hive::CurrentUser, keyPath, Access::FullAccess, true).writeDWord(name, quint32(value));
}

QString TdmQelConfig::ReadString(const QString &path, const QString &defaultValue) const
{
    const auto [keyPath, name] = splitPath(fullPath(path));
    try {
        return RegistryKey::open(Hive::CurrentUser, keyPath, Access::ReadOnly).readString(name);
    } catch (const RegistryError &) {
        return defaultValue;
    }
}

void TdmQelConfig::WriteString(const QString &path, const QString &value)
{
    const auto [keyPath, name] = splitPath(fullPath(path));
    RegistryKey::open(Hive::CurrentUser, keyPath, Access::FullAccess, true).writeString(name, value);
}

bool TdmQelConfig::ReadBoolean(const QString &path, bool defaultValue) const
{
    // An absent value reads as empty text, which matches no word and fails wholeNumber, so it
    // falls through to defaultValue.
    const QString text = ReadString(path, QString()).trimmed().toUpper();
    if (text == QLatin1String("TRUE") || text == QLatin1String("YES") || text == QLatin1String("Y"))
        return true;
    if (text == QLatin1String("FALSE") || text == QLatin1String("NO") || text == QLatin1String("N"))
        return false;
    // Example: " yes " becomes "YES" and gives true; "0" gives false; "2" or "-1" gives true.
    if (const auto number = wholeNumber(text))
        return *number != 0;
    return defaultValue;
}

void TdmQelConfig::WriteBoolean(const QString &path, bool value)
{
    WriteString(path, value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

QByteArray TdmQelConfig::ReadBinary(const QString &path) const
{
    const auto [keyPath, name] = splitPath(fullPath(path));
    try {
        return RegistryKey::open(Hive::CurrentUser, keyPath, Access::ReadOnly).readBinary(name);
    } catch (const RegistryError &) {
        return {};
    }
}

void TdmQelConfig::WriteBinary(const QString &path, const QByteArray &value)
{
    const auto [keyPath, name] = splitPath(fullPath(path));
    RegistryKey::open(Hive::CurrentUser, keyPath, Access::FullAccess, true).writeBinary(name, value);
}

bool TdmQelConfig::KeyExists(const QString &path) const
{
    return RegistryKey::exists(Hive::CurrentUser, fullPath(path));
}

bool TdmQelConfig::GetCheckTcpIp() const
{
    return ReadBoolean(CheckTcpIpPath, true);
}

void TdmQelConfig::SetCheckTcpIp(bool check)
{
    WriteBoolean(CheckTcpIpPath, check);
}

void TdmQelConfig::OfferTcpIpTuning()
{
    if (!TcpIpParameters::available())
        return;
    // The offer is skipped only when both parameters already equal their targets; one mismatch is
    // enough to ask.
    const bool tuned = TcpIpParameters::maxUserPort() == TargetMaxUserPort
        && TcpIpParameters::tcpTimedWaitDelay() == TargetTcpTimedWaitDelay;
    if (tuned)
        return;
    if (showMessage(TuningCaption, TuningQuestion, MessagePresenter::Icon::Question, MessagePresenter::Buttons::YesNo)
        != MessagePresenter::Answer::Yes)
        return;
    try {
        TcpIpParameters::write(TargetMaxUserPort, TargetTcpTimedWaitDelay);
    } catch (const TcpIpParameters::WriteError &error) {
        // what() is decoded with the local 8-bit encoding before display; other exception types
        // are not caught here.
        showError(QString::fromLocal8Bit(error.what()));
    }
}
