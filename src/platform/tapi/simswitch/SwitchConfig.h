#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

// A configuration file that cannot be used. what() names the file and the fault.
class SwitchConfigError : public std::runtime_error
{
public:
    explicit SwitchConfigError(const QString &message);
};

// One line (address) of the switch.
struct SwitchLineConfig
{
    QString dialableAddress;        // the extension number, e.g. "201"
    int addressId = -1;             // AC_ADDRESSID; -1: the line's position in its device
    QString name;                   // e.g. "Line 201"
    quint32 addressFeatures = 0;    // LINEADDRFEATURE_ bits
    quint32 callFeatures = 0;       // LINECALLFEATURE_ bits
    qint32 generateDigitSupport = 0;  // LINEDIGITMODE_ bits
    qint32 monitorDigitSupport = 0;
    QString providerSpecific;
    QString switchSpecific;
    bool messageWaiting = false;
};

// One device (line device) of the switch.
struct SwitchDeviceConfig
{
    qint32 permanentId = 0;
    std::vector<SwitchLineConfig> lines;
};

// The simulated switch's setup: its devices and lines, and how the world
// outside the switch behaves.
struct SwitchConfig
{
    std::vector<SwitchDeviceConfig> devices;
    // After how long an outside number answers; negative: only when told
    // to through the control socket.
    int answerDelayMs = 3000;
    // After how long an unanswered call (ringing inside or outside) gives up.
    int noAnswerTimeoutMs = 60000;
    // How long one touch-tone digit takes to send.
    int digitDurationMs = 80;
    // Outside numbers that are always busy, compared on their digits.
    QStringList busyNumbers;
    int parkOrbitFirst = 700;
    int parkOrbitLast = 719;
    // Outside lines: trunk numbers 1..trunks.
    int trunks = 64;
    // Listen for halcyte-sim on the control socket.
    bool controlSocket = true;

    // Two devices: device 1 with lines 201 and 202 that have every feature,
    // device 2 with line 301 that lacks park, conference and blind transfer.
    static SwitchConfig defaults();

    // HALCYTE_SWITCH_CONFIG, else $XDG_CONFIG_HOME/qelmark/switch.json, else
    // the defaults. Throws SwitchConfigError for a file that exists but
    // cannot be read or understood.
    static SwitchConfig load();
    static SwitchConfig fromFile(const QString &path);
    // Keys that are absent keep their default; "devices", when present,
    // replaces the default devices.
    static SwitchConfig fromJson(const QJsonObject &json);

    static QString defaultPath();
};
