/*
 * Builds the simulated switch's configuration. load() uses the file named by an environment
 * variable, else the default path, else the built-in defaults. fromFile() reads and parses the
 * JSON and puts the path in front of any failure. fromJson() lays the JSON over defaults() and
 * checks the result. Each line is read by readLine() on top of a per-device base from fullLine(),
 * and feature masks go through readBits() with the name tables below. Every problem throws
 * SwitchConfigError, so a partly read configuration is never returned.
 */
#include "SwitchConfig.h"

#include "TapiConstants.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

#include <array>

namespace {

// Maps a feature name to its TAPI bit. readBits() upper-cases its input before comparing, so each
// name here must be upper case to ever match.
struct NamedBit
{
    const char *name;
    quint32 bit;
};

// The names accepted in "callFeatures". allBits() over this table gives "all" and the call
// features of fullLine().
constexpr std::array CallFeatureNames{
    NamedBit{"ACCEPT", LINECALLFEATURE_ACCEPT},
    NamedBit{"ADDTOCONF", LINECALLFEATURE_ADDTOCONF},
    NamedBit{"ANSWER", LINECALLFEATURE_ANSWER},
    NamedBit{"BLINDTRANSFER", LINECALLFEATURE_BLINDTRANSFER},
    NamedBit{"COMPLETECALL", LINECALLFEATURE_COMPLETECALL},
    NamedBit{"COMPLETETRANSF", LINECALLFEATURE_COMPLETETRANSF},
    NamedBit{"DIAL", LINECALLFEATURE_DIAL},
    NamedBit{"DROP", LINECALLFEATURE_DROP},
    NamedBit{"GATHERDIGITS", LINECALLFEATURE_GATHERDIGITS},
    NamedBit{"GENERATEDIGITS", LINECALLFEATURE_GENERATEDIGITS},
    NamedBit{"GENERATETONE", LINECALLFEATURE_GENERATETONE},
    NamedBit{"HOLD", LINECALLFEATURE_HOLD},
    NamedBit{"MONITORDIGITS", LINECALLFEATURE_MONITORDIGITS},
    NamedBit{"MONITORMEDIA", LINECALLFEATURE_MONITORMEDIA},
    NamedBit{"MONITORTONES", LINECALLFEATURE_MONITORTONES},
    NamedBit{"PARK", LINECALLFEATURE_PARK},
    NamedBit{"PREPAREADDCONF", LINECALLFEATURE_PREPAREADDCONF},
    NamedBit{"REDIRECT", LINECALLFEATURE_REDIRECT},
    NamedBit{"REMOVEFROMCONF", LINECALLFEATURE_REMOVEFROMCONF},
    NamedBit{"SECURECALL", LINECALLFEATURE_SECURECALL},
    NamedBit{"SENDUSERUSER", LINECALLFEATURE_SENDUSERUSER},
    NamedBit{"SETCALLPARAMS", LINECALLFEATURE_SETCALLPARAMS},
    NamedBit{"SETMEDIACONTROL", LINECALLFEATURE_SETMEDIACONTROL},
    NamedBit{"SETTERMINAL", LINECALLFEATURE_SETTERMINAL},
    NamedBit{"SETUPCONF", LINECALLFEATURE_SETUPCONF},
    NamedBit{"SETUPTRANSFER", LINECALLFEATURE_SETUPTRANSFER},
    NamedBit{"SWAPHOLD", LINECALLFEATURE_SWAPHOLD},
    NamedBit{"UNHOLD", LINECALLFEATURE_UNHOLD},
};

// The names accepted in "addressFeatures"; the same words as in the call table map to different
// bits here.
constexpr std::array AddressFeatureNames{
    NamedBit{"FORWARD", LINEADDRFEATURE_FORWARD},
    NamedBit{"MAKECALL", LINEADDRFEATURE_MAKECALL},
    NamedBit{"PICKUP", LINEADDRFEATURE_PICKUP},
    NamedBit{"SETMEDIACONTROL", LINEADDRFEATURE_SETMEDIACONTROL},
    NamedBit{"SETTERMINAL", LINEADDRFEATURE_SETTERMINAL},
    NamedBit{"SETUPCONF", LINEADDRFEATURE_SETUPCONF},
    NamedBit{"UNCOMPLETECALL", LINEADDRFEATURE_UNCOMPLETECALL},
    NamedBit{"UNPARK", LINEADDRFEATURE_UNPARK},
};

// The names accepted by both digit-support keys. The casts bring the digit-mode constants to the
// quint32 that NamedBit holds.
constexpr std::array DigitModeNames{
    NamedBit{"PULSE", quint32(LINEDIGITMODE_PULSE)},
    NamedBit{"DTMF", quint32(LINEDIGITMODE_DTMF)},
    NamedBit{"DTMFEND", quint32(LINEDIGITMODE_DTMFEND)},
};

// ORs every bit of a table together; this is the value that "all" stands for.
template<std::size_t N>
quint32 allBits(const std::array<NamedBit, N> &names)
{
    quint32 bits = 0;
    for (const NamedBit &n : names)
        bits |= n.bit;
    return bits;
}

// A bit set is a number, "all", or a list of names; "-NAME" in a list
// takes a bit away, so ["all", "-PARK"] is everything but park.
template<std::size_t N>
quint32 readBits(const QJsonValue &value, const std::array<NamedBit, N> &names, const QString &key)
{
    // A plain number is taken as the mask itself and is not checked against the table.
    if (value.isDouble())
        return quint32(value.toInteger());
    if (value.isString() && value.toString().compare(QLatin1String("all"), Qt::CaseInsensitive) == 0)
        return allBits(names);
    // Any other JSON type, such as an object, a boolean or null, is refused with the key named.
    if (!value.isArray())
        throw SwitchConfigError(QStringLiteral("\"%1\" must be a number, \"all\" or a list of names.").arg(key));
    quint32 bits = 0;
    for (const QJsonValue &item : value.toArray()) {
        // A non-string item turns into an empty name and fails below as an unknown feature.
        // Upper-casing makes names case-insensitive, so "park" works like "PARK".
        QString name = item.toString().toUpper();
        const bool remove = name.startsWith(QLatin1Char('-'));
        if (remove)
            name.remove(0, 1);
        quint32 bit = 0;
        // "ALL" inside a list works like the string form, and "-ALL" clears every bit gathered so
        // far.
        if (name == QLatin1String("ALL")) {
            bit = allBits(names);
        } else {
            for (const NamedBit &n : names) {
                if (name == QLatin1String(n.name))
                    bit = n.bit;
            }
        }
        // A name that matches no entry leaves bit at zero and stops the whole read, so one
        // misspelt name rejects the file.
        if (bit == 0)
            throw SwitchConfigError(QStringLiteral("\"%1\" names an unknown feature \"%2\".").arg(key, item.toString()));
        // Items apply from left to right: ["-PARK", "all"] ends with park set again, while ["all",
        // "-PARK"] ends without it.
        bits = remove ? (bits & ~bit) : (bits | bit);
    }
    return bits;
}

// Declared here because readLine() uses it before its definition below.
int readInt(const QJsonObject &json, const char *key, int fallback);

// Starts from base, which carries the device's texts and every feature, and overwrites only the
// keys that the JSON gives. "dialableAddress" is required and is trimmed first.
SwitchLineConfig readLine(const QJsonObject &json, const SwitchLineConfig &base)
{
    SwitchLineConfig line = base;
    line.dialableAddress = json.value(QLatin1String("dialableAddress")).toString().trimmed();
    if (line.dialableAddress.isEmpty())
        throw SwitchConfigError(QStringLiteral("Every line needs a \"dialableAddress\"."));
    line.name = json.value(QLatin1String("name")).toString(QStringLiteral("Line ") + line.dialableAddress);
    // Stays -1 when absent; SwitchCore then uses the line's position within its device.
    line.addressId = readInt(json, "addressId", -1);
    if (json.contains(QLatin1String("addressFeatures")))
        line.addressFeatures = readBits(json.value(QLatin1String("addressFeatures")), AddressFeatureNames, QStringLiteral("addressFeatures"));
    if (json.contains(QLatin1String("callFeatures")))
        line.callFeatures = readBits(json.value(QLatin1String("callFeatures")), CallFeatureNames, QStringLiteral("callFeatures"));
    if (json.contains(QLatin1String("generateDigitSupport")))
        line.generateDigitSupport = qint32(readBits(json.value(QLatin1String("generateDigitSupport")), DigitModeNames, QStringLiteral("generateDigitSupport")));
    if (json.contains(QLatin1String("monitorDigitSupport")))
        line.monitorDigitSupport = qint32(readBits(json.value(QLatin1String("monitorDigitSupport")), DigitModeNames, QStringLiteral("monitorDigitSupport")));
    line.providerSpecific = json.value(QLatin1String("providerSpecific")).toString(line.providerSpecific);
    line.switchSpecific = json.value(QLatin1String("switchSpecific")).toString(line.switchSpecific);
    // Not taken from base: a line starts with message waiting only when its own JSON says true.
    line.messageWaiting = json.value(QLatin1String("messageWaiting")).toBool(false);
    return line;
}

// The starting point of every line: every address and call feature, DTMF and pulse for generating
// digits, and DTMF and DTMF-end for monitoring them.
SwitchLineConfig fullLine()
{
    SwitchLineConfig line;
    line.addressFeatures = allBits(AddressFeatureNames);
    line.callFeatures = allBits(CallFeatureNames);
    line.generateDigitSupport = LINEDIGITMODE_DTMF | LINEDIGITMODE_PULSE;
    line.monitorDigitSupport = LINEDIGITMODE_DTMF | LINEDIGITMODE_DTMFEND;
    return line;
}

// An absent key gives fallback. A present key of any non-number type, null included, throws with
// the key named.
int readInt(const QJsonObject &json, const char *key, int fallback)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isUndefined())
        return fallback;
    if (!value.isDouble())
        throw SwitchConfigError(QStringLiteral("\"%1\" must be a number.").arg(QLatin1String(key)));
    return value.toInt();
}

} // namespace

// what() carries the message converted to a std::string by toStdString().
SwitchConfigError::SwitchConfigError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

// fromJson() also starts from this, so the timings, trunk count and park orbits set in the struct
// are the defaults for every file.
SwitchConfig SwitchConfig::defaults()
{
    SwitchConfig config;

    SwitchLineConfig line = fullLine();
    line.providerSpecific = QStringLiteral("Simulated office switch, main console");
    line.switchSpecific = QStringLiteral("Office switch model S1, software 4.2");

    SwitchDeviceConfig main;
    main.permanentId = 0x10001;
    line.dialableAddress = QStringLiteral("201");
    line.name = QStringLiteral("Line 201");
    main.lines.push_back(line);
    // push_back copies line, so reusing the variable for the next extension leaves the stored line
    // unchanged.
    line.dialableAddress = QStringLiteral("202");
    line.name = QStringLiteral("Line 202");
    main.lines.push_back(line);
    config.devices.push_back(main);

    SwitchDeviceConfig basic;
    basic.permanentId = 0x10002;
    line.providerSpecific = QStringLiteral("Simulated office switch, basic set");
    line.dialableAddress = QStringLiteral("301");
    line.name = QStringLiteral("Line 301");
    // The basic set is the main console's line minus these features. It keeps the main console's
    // switchSpecific text and changes only providerSpecific.
    line.callFeatures &= ~(LINECALLFEATURE_PARK | LINECALLFEATURE_BLINDTRANSFER | LINECALLFEATURE_SETUPCONF
                           | LINECALLFEATURE_ADDTOCONF | LINECALLFEATURE_PREPAREADDCONF
                           | LINECALLFEATURE_REMOVEFROMCONF);
    line.addressFeatures &= ~(LINEADDRFEATURE_UNPARK | LINEADDRFEATURE_SETUPCONF);
    basic.lines.push_back(line);
    config.devices.push_back(basic);
    return config;
}

QString SwitchConfig::defaultPath()
{
    // The per-user generic configuration folder from QStandardPaths with a fixed file path below
    // it.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/qelmark/switch.json");
}

SwitchConfig SwitchConfig::load()
{
    // A set variable wins even when its file does not exist: fromFile() then throws rather than
    // falling back.
    const QString configured = qEnvironmentVariable("HALCYTE_SWITCH_CONFIG");
    if (!configured.isEmpty())
        return fromFile(configured);
    const QString path = defaultPath();
    // A missing default file means the built-in defaults; a default file that exists but is broken
    // throws.
    if (QFile::exists(path))
        return fromFile(path);
    return defaults();
}

SwitchConfig SwitchConfig::fromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SwitchConfigError(QStringLiteral("Cannot read the switch configuration %1: %2").arg(path, file.errorString()));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // Both a parse failure and a document whose top level is an array or scalar are refused here.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw SwitchConfigError(QStringLiteral("The switch configuration %1 is not a JSON object: %2").arg(path, error.errorString()));
    // Errors from fromJson() are thrown again with the file's path in front.
    try {
        return fromJson(document.object());
    } catch (const SwitchConfigError &e) {
        throw SwitchConfigError(QStringLiteral("The switch configuration %1 is not valid: %2").arg(path, QString::fromUtf8(e.what())));
    }
}

SwitchConfig SwitchConfig::fromJson(const QJsonObject &json)
{
    // Starting from defaults() lets every absent key keep its default, including the two default
    // devices when "devices" is absent.
    SwitchConfig config = defaults();
    config.answerDelayMs = readInt(json, "answerDelayMs", config.answerDelayMs);
    config.noAnswerTimeoutMs = readInt(json, "noAnswerTimeoutMs", config.noAnswerTimeoutMs);
    config.digitDurationMs = readInt(json, "digitDurationMs", config.digitDurationMs);
    config.trunks = readInt(json, "trunks", config.trunks);
    // A non-boolean "controlSocket" quietly keeps the current value, while the number keys throw
    // on a wrong type.
    config.controlSocket = json.value(QLatin1String("controlSocket")).toBool(config.controlSocket);
    // A present "busyNumbers" replaces the default list; entries that are not strings become empty
    // strings.
    if (json.contains(QLatin1String("busyNumbers"))) {
        config.busyNumbers.clear();
        for (const QJsonValue &number : json.value(QLatin1String("busyNumbers")).toArray())
            config.busyNumbers << number.toString();
    }
    // An absent or non-object "parkOrbits" reads as an empty object, so both ends keep their
    // defaults. {"first": 800} together with the default last of 719 then fails the check below.
    const QJsonObject orbits = json.value(QLatin1String("parkOrbits")).toObject();
    config.parkOrbitFirst = readInt(orbits, "first", config.parkOrbitFirst);
    config.parkOrbitLast = readInt(orbits, "last", config.parkOrbitLast);
    if (config.parkOrbitFirst < 0 || config.parkOrbitLast < config.parkOrbitFirst)
        throw SwitchConfigError(QStringLiteral("\"parkOrbits\" needs 0 <= first <= last."));
    // Refuses a negative trunk count or digit duration and a no-answer timeout of zero or less.
    // answerDelayMs may stay negative.
    if (config.trunks < 0 || config.noAnswerTimeoutMs <= 0 || config.digitDurationMs < 0)
        throw SwitchConfigError(QStringLiteral("\"trunks\", \"noAnswerTimeoutMs\" and \"digitDurationMs\" must not be negative."));

    if (json.contains(QLatin1String("devices"))) {
        config.devices.clear();
        // A device without "permanentId" takes the previous id plus one: three devices where only
        // the second gives 131072 get 0x10001, 131072 and 131073.
        qint32 nextId = 0x10001;
        for (const QJsonValue &deviceValue : json.value(QLatin1String("devices")).toArray()) {
            // A non-object entry reads as an empty object, which then fails for having no lines.
            const QJsonObject deviceJson = deviceValue.toObject();
            SwitchDeviceConfig device;
            device.permanentId = readInt(deviceJson, "permanentId", nextId);
            nextId = device.permanentId + 1;
            SwitchLineConfig base = fullLine();
            // Device-level texts become the default for each of its lines; absent ones give empty
            // strings.
            base.providerSpecific = deviceJson.value(QLatin1String("providerSpecific")).toString();
            base.switchSpecific = deviceJson.value(QLatin1String("switchSpecific")).toString();
            for (const QJsonValue &lineValue : deviceJson.value(QLatin1String("lines")).toArray())
                device.lines.push_back(readLine(lineValue.toObject(), base));
            if (device.lines.empty())
                throw SwitchConfigError(QStringLiteral("Every device needs at least one line."));
            config.devices.push_back(device);
        }
    }
    // Checked over the final device list, whether default or configured. No extension may repeat,
    // even across devices, and a numeric extension may not fall inside the park orbits, e.g. "705"
    // with orbits 700 to 719.
    QStringList numbers;
    for (const SwitchDeviceConfig &device : config.devices) {
        for (const SwitchLineConfig &line : device.lines) {
            if (numbers.contains(line.dialableAddress))
                throw SwitchConfigError(QStringLiteral("The extension %1 is configured twice.").arg(line.dialableAddress));
            numbers << line.dialableAddress;
            bool numeric = false;
            const int number = line.dialableAddress.toInt(&numeric);
            if (numeric && number >= config.parkOrbitFirst && number <= config.parkOrbitLast)
                throw SwitchConfigError(QStringLiteral("The extension %1 is a park orbit.").arg(line.dialableAddress));
        }
    }
    return config;
}
