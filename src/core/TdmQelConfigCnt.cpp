/*
 * Maps each client setting to a fixed path below the application's key and a default, and routes
 * every get and set through the base class's typed reads and writes, so nothing is held in memory
 * between calls. Layout methods copy values between the store and a window interface, and each
 * Save skips the bounds the window is not currently using. The device methods build one registry
 * key per telephony address, named so that names differing only in case do not collide, and sync
 * four boolean flags in both directions. Column paths and their default widths are parallel
 * sequences matched by index.
 */
#include "TdmQelConfigCnt.h"

#include "LayoutInterfaces.h"
#include "TLxTapiDevice.h"

#include <QWidget>

namespace {

// Setting paths, relative to the application's key.
const QString AppVersion = QStringLiteral("App\\Version");
const QString AppTop = QStringLiteral("App\\Top");
const QString AppLeft = QStringLiteral("App\\Left");
const QString AppWidth = QStringLiteral("App\\Width");
const QString AppHeight = QStringLiteral("App\\Height");
const QString AppState = QStringLiteral("App\\State");
const QString CallLogging = QStringLiteral("Call Logging");
const QString QueueDockHeight = QStringLiteral("Call Queue\\Dock Height");
const QString QueueDocked = QStringLiteral("Call Queue\\Docked");
const QString QueueTextSize = QStringLiteral("Call Queue\\TextSize");
const QString QueueUndockTop = QStringLiteral("Call Queue\\Undock Top");
const QString QueueUndockLeft = QStringLiteral("Call Queue\\Undock Left");
const QString QueueUndockWidth = QStringLiteral("Call Queue\\Undock Width");
const QString QueueUndockHeight = QStringLiteral("Call Queue\\Undock Height");
const QString PhoneAppearance = QStringLiteral("Telephone\\Appearance");
const QString PhoneDocked = QStringLiteral("Telephone\\Docked");
const QString PhoneUndockTop = QStringLiteral("Telephone\\Undock Top");
const QString PhoneUndockLeft = QStringLiteral("Telephone\\Undock Left");
const QString PhoneUndockWidth = QStringLiteral("Telephone\\Undock Width");
const QString PhoneUndockHeight = QStringLiteral("Telephone\\Undock Height");
const QString HotkeyAnswer = QStringLiteral("Hotkey Answer");
const QString HotkeyDial = QStringLiteral("Hotkey Dial");
const QString HotkeyDialSelected = QStringLiteral("Hotkey Dial Selected");
const QString HotkeyDisconnect = QStringLiteral("Hotkey Disconnect");
const QString AutoPopIn = QStringLiteral("Auto-Pop In");
const QString AutoPopOnAnswer = QStringLiteral("Auto-Pop OnAnswer");
const QString AutoPopOfferDelay = QStringLiteral("Auto-Pop OfferDelay");
const QString AutoPopOffer = QStringLiteral("Auto-Pop Offer");
const QString AutoPopOut = QStringLiteral("Auto-Pop Out");
const QString InternalExceptions = QStringLiteral("Internal Address Exceptions");
const QString InternalMaximumDigits = QStringLiteral("Internal Address Maximum Digits");
const QString DialAsEntered = QStringLiteral("Dial As Entered");
const QString EsnCode = QStringLiteral("ESN Code");
const QString ExternalNoSpecPrefix = QStringLiteral("External No Spec Prefix");
const QString ExternalNoSpecPrefixLD = QStringLiteral("External No Spec Prefix LD");
// Holds a permanent device id, which LoadDevices compares with each device to pick the current
// position.
const QString CurrentDeviceId = QStringLiteral("Devices\\CurrentID");

// Value names appended to an address key; WriteAddressFlags and LoadDevices must use the same
// four.
const QString FlagCanMakeCall = QStringLiteral("CanMakeCall");
const QString FlagHide = QStringLiteral("Hide");
const QString FlagInternal = QStringLiteral("AddrInternal");
const QString FlagOwner = QStringLiteral("AddrOwner");

// Defaults in the order of ClientColumnPaths() and CallsColumnPaths(); the Load methods index them
// by the same position, so each array must be at least as long as its list and kept in the same
// order.
constexpr int DefaultColumnWidths[] = {136, 90, 128, 128, 56};
constexpr int DefaultCallsColumnWidths[] = {90, 128, 128, 128, 64, 128};

} // namespace

TdmQelConfigCnt::TdmQelConfigCnt(const QString &applicationName, QObject *parent)
    : TdmQelConfig(parent)
    , m_applicationName(applicationName)
{
}

const QStringList &TdmQelConfigCnt::ClientColumnPaths()
{
    // A function-local static, built on the first call and returned by reference, so the loops
    // that call this repeatedly reuse one list.
    static const QStringList paths = {
        QStringLiteral("Call Queue\\Column Log Timestamp"),
        QStringLiteral("Call Queue\\Column Log Entry Type"),
        QStringLiteral("Call Queue\\Column Log Remote Number"),
        QStringLiteral("Call Queue\\Column Log Remote Name"),
        QStringLiteral("Call Queue\\Column Log Duration"),
    };
    return paths;
}

const QStringList &TdmQelConfigCnt::CallsColumnPaths()
{
    static const QStringList paths = {
        QStringLiteral("Call Queue\\Column Appearance"),
        QStringLiteral("Call Queue\\Column Remote Number"),
        QStringLiteral("Call Queue\\Column Remote Name"),
        QStringLiteral("Call Queue\\Column Direction"),
        QStringLiteral("Call Queue\\Column Trunk"),
        QStringLiteral("Call Queue\\Column State"),
    };
    return paths;
}

// A missing or empty "App\Version" counts as not configured.
bool TdmQelConfigCnt::IsConfigured() const { return !GetAppVersion().isEmpty(); }
QString TdmQelConfigCnt::GetAppVersion() const { return ReadString(AppVersion, QString()); }
void TdmQelConfigCnt::SetAppVersion(const QString &version) { WriteString(AppVersion, version); }

bool TdmQelConfigCnt::GetCallLogging() const { return ReadBoolean(CallLogging, true); }
void TdmQelConfigCnt::SetCallLogging(bool on) { WriteBoolean(CallLogging, on); }

QString TdmQelConfigCnt::GetHotkeyAnswer() const { return ReadString(HotkeyAnswer, QStringLiteral("SHIFT+CTRL+A")); }
void TdmQelConfigCnt::SetHotkeyAnswer(const QString &hotkey) { WriteString(HotkeyAnswer, hotkey); }
QString TdmQelConfigCnt::GetHotkeyDial() const { return ReadString(HotkeyDial, QStringLiteral("SHIFT+CTRL+C")); }
void TdmQelConfigCnt::SetHotkeyDial(const QString &hotkey) { WriteString(HotkeyDial, hotkey); }
QString TdmQelConfigCnt::GetHotkeyDialSelected() const
{
    return ReadString(HotkeyDialSelected, QStringLiteral("SHIFT+CTRL+S"));
}
void TdmQelConfigCnt::SetHotkeyDialSelected(const QString &hotkey) { WriteString(HotkeyDialSelected, hotkey); }
QString TdmQelConfigCnt::GetHotkeyDisconnect() const
{
    return ReadString(HotkeyDisconnect, QStringLiteral("SHIFT+CTRL+D"));
}
void TdmQelConfigCnt::SetHotkeyDisconnect(const QString &hotkey) { WriteString(HotkeyDisconnect, hotkey); }

bool TdmQelConfigCnt::GetAutoPopIn() const { return ReadBoolean(AutoPopIn, false); }
void TdmQelConfigCnt::SetAutoPopIn(bool on) { WriteBoolean(AutoPopIn, on); }
bool TdmQelConfigCnt::GetAutoPopOnAnswer() const { return ReadBoolean(AutoPopOnAnswer, true); }
void TdmQelConfigCnt::SetAutoPopOnAnswer(bool on) { WriteBoolean(AutoPopOnAnswer, on); }
int TdmQelConfigCnt::GetAutoPopOfferDelay() const { return ReadInteger(AutoPopOfferDelay, 9); }
void TdmQelConfigCnt::SetAutoPopOfferDelay(int seconds) { WriteInteger(AutoPopOfferDelay, seconds); }
bool TdmQelConfigCnt::GetAutoPopOffer() const { return ReadBoolean(AutoPopOffer, false); }
void TdmQelConfigCnt::SetAutoPopOffer(bool on) { WriteBoolean(AutoPopOffer, on); }
bool TdmQelConfigCnt::GetAutoPopOut() const { return ReadBoolean(AutoPopOut, false); }
void TdmQelConfigCnt::SetAutoPopOut(bool on) { WriteBoolean(AutoPopOut, on); }

QString TdmQelConfigCnt::GetInternalAddressExceptions() const
{
    return ReadString(InternalExceptions, QStringLiteral("411,911"));
}
void TdmQelConfigCnt::SetInternalAddressExceptions(const QString &patterns) { WriteString(InternalExceptions, patterns); }
int TdmQelConfigCnt::GetInternalAddressMaximumDigits() const { return ReadInteger(InternalMaximumDigits, 5); }
void TdmQelConfigCnt::SetInternalAddressMaximumDigits(int digits) { WriteInteger(InternalMaximumDigits, digits); }
bool TdmQelConfigCnt::GetDialAsEntered() const { return ReadBoolean(DialAsEntered, true); }
void TdmQelConfigCnt::SetDialAsEntered(bool on) { WriteBoolean(DialAsEntered, on); }
QString TdmQelConfigCnt::GetEsnCode() const { return ReadString(EsnCode, QString()).trimmed(); }
void TdmQelConfigCnt::SetEsnCode(const QString &code) { WriteString(EsnCode, code.trimmed()); }
bool TdmQelConfigCnt::GetExternalNoSpecPrefix() const { return ReadBoolean(ExternalNoSpecPrefix, true); }
void TdmQelConfigCnt::SetExternalNoSpecPrefix(bool on) { WriteBoolean(ExternalNoSpecPrefix, on); }
bool TdmQelConfigCnt::GetExternalNoSpecPrefixLD() const { return ReadBoolean(ExternalNoSpecPrefixLD, true); }
void TdmQelConfigCnt::SetExternalNoSpecPrefixLD(bool on) { WriteBoolean(ExternalNoSpecPrefixLD, on); }

qint32 TdmQelConfigCnt::GetCurrentDeviceId() const { return ReadInteger(CurrentDeviceId, 0); }
void TdmQelConfigCnt::SetCurrentDeviceId(qint32 permanentDeviceId) { WriteInteger(CurrentDeviceId, permanentDeviceId); }

void TdmQelConfigCnt::LoadClientLayout(ILxClientLayout &window) const
{
    // Every property is set from storage or its default, whether or not anything was saved; a
    // first run gives a 640 by 480 window at 0,0 in state 0.
    window.SetTop(ReadInteger(AppTop, 0));
    window.SetLeft(ReadInteger(AppLeft, 0));
    window.SetWidth(ReadInteger(AppWidth, 640));
    window.SetHeight(ReadInteger(AppHeight, 480));
    window.SetWindowState(ReadInteger(AppState, 0));
    window.SetCallLogging(GetCallLogging());
    // Example: the third column reads "Call Queue\Column Log Remote Number" with default
    // DefaultColumnWidths[2], which is 128.
    for (int i = 0; i < ClientColumnPaths().size(); ++i)
        window.SetColumnWidth(ClientColumnPaths()[i], ReadInteger(ClientColumnPaths()[i], DefaultColumnWidths[i]));
}

void TdmQelConfigCnt::SaveClientLayout(const ILxClientLayout &window)
{
    const int state = window.GetWindowState();
    // Bounds are saved only in state 0, so closing while maximised (2) or minimised (1) keeps the
    // last normal position and size for the next load; the state itself is written in every case.
    if (state == 0) {
        WriteInteger(AppTop, window.GetTop());
        WriteInteger(AppLeft, window.GetLeft());
        WriteInteger(AppWidth, window.GetWidth());
        WriteInteger(AppHeight, window.GetHeight());
    }
    WriteInteger(AppState, state);
    // Goes through SetCallLogging, so the flag is stored as TRUE/FALSE text under the same path
    // that GetCallLogging reads.
    SetCallLogging(window.GetCallLogging());
    for (const QString &path : ClientColumnPaths())
        WriteInteger(path, window.GetColumnWidth(path));
}

void TdmQelConfigCnt::LoadCallsLayout(ILxCallsLayout &window) const
{
    // Docked defaults to true, and the undocked bounds are passed to the window even when it loads
    // docked.
    window.SetDocked(ReadBoolean(QueueDocked, true));
    window.SetDockHeight(ReadInteger(QueueDockHeight, 100));
    window.SetUndockTop(ReadInteger(QueueUndockTop, 0));
    window.SetUndockLeft(ReadInteger(QueueUndockLeft, 0));
    window.SetUndockWidth(ReadInteger(QueueUndockWidth, 690));
    window.SetUndockHeight(ReadInteger(QueueUndockHeight, 69));
    for (int i = 0; i < CallsColumnPaths().size(); ++i)
        window.SetColumnWidth(CallsColumnPaths()[i], ReadInteger(CallsColumnPaths()[i], DefaultCallsColumnWidths[i]));
    // Text size is applied after the column widths, with a default of 8.
    window.SetTextSize(ReadInteger(QueueTextSize, 8));
}

void TdmQelConfigCnt::SaveCallsLayout(const ILxCallsLayout &window)
{
    // Dock height, the docked flag and text size are saved in every state; the four undocked
    // bounds are saved only while floating, so docking leaves the last floating placement stored.
    WriteInteger(QueueDockHeight, window.GetDockHeight());
    WriteBoolean(QueueDocked, window.GetDocked());
    WriteInteger(QueueTextSize, window.GetTextSize());
    if (!window.GetDocked()) {
        WriteInteger(QueueUndockTop, window.GetUndockTop());
        WriteInteger(QueueUndockLeft, window.GetUndockLeft());
        WriteInteger(QueueUndockWidth, window.GetUndockWidth());
        WriteInteger(QueueUndockHeight, window.GetUndockHeight());
    }
    for (const QString &path : CallsColumnPaths())
        WriteInteger(path, window.GetColumnWidth(path));
}

void TdmQelConfigCnt::LoadPhoneLayout(ILxPhoneLayout &window) const
{
    // A missing appearance leaves the window's own choice in place.
    window.SetAppearance(ReadString(PhoneAppearance, window.GetAppearance()));
    window.SetDocked(ReadBoolean(PhoneDocked, true));
    window.SetUndockTop(ReadInteger(PhoneUndockTop, 0));
    window.SetUndockLeft(ReadInteger(PhoneUndockLeft, 0));
    window.SetUndockWidth(ReadInteger(PhoneUndockWidth, 210));
    window.SetUndockHeight(ReadInteger(PhoneUndockHeight, 210));
}

void TdmQelConfigCnt::SavePhoneLayout(const ILxPhoneLayout &window)
{
    // Appearance and the docked flag are always written; bounds only when undocked, as for the
    // call queue.
    WriteString(PhoneAppearance, window.GetAppearance());
    WriteBoolean(PhoneDocked, window.GetDocked());
    if (!window.GetDocked()) {
        WriteInteger(PhoneUndockTop, window.GetUndockTop());
        WriteInteger(PhoneUndockLeft, window.GetUndockLeft());
        WriteInteger(PhoneUndockWidth, window.GetUndockWidth());
        WriteInteger(PhoneUndockHeight, window.GetUndockHeight());
    }
}

void TdmQelConfigCnt::SaveDialogPlacement(const QString &dialog, const QWidget &window)
{
    // Example: dialog "Customize" stores the widget's geometry blob as binary value "Geometry"
    // under key "<root>\<application>\Customize".
    WriteBinary(dialog + QLatin1String("\\Geometry"), window.saveGeometry());
}

void TdmQelConfigCnt::RestoreDialogPlacement(const QString &dialog, QWidget &window) const
{
    const QByteArray geometry = ReadBinary(dialog + QLatin1String("\\Geometry"));
    // An absent value reads as an empty array, which is skipped so the dialog keeps the placement
    // it already has.
    if (!geometry.isEmpty())
        window.restoreGeometry(geometry);
}

QString TdmQelConfigCnt::addressKeyPath(const TLxTapiDevice &device, const TLxTapiAddress &address)
{
    // Keys are case-insensitive: of several addresses whose names are
    // equal but for case, the first keeps its name and each later one is
    // told apart by its address id.
    const QString name = address.AddressName();
    // Example: addresses "Line A" and then "LINE A" with address id 3 give keys "Line A" and "LINE
    // A (address 3)".
    QString keyName = name;
    for (const auto &earlier : *device.Addresses()) {
        // Only addresses before this one are compared, so the first holder of a name is never
        // renamed.
        if (earlier.get() == &address)
            break;
        if (earlier->AddressName().compare(name, Qt::CaseInsensitive) == 0) {
            keyName = QStringLiteral("%1 (address %2)").arg(name).arg(address.AddressID());
            break;
        }
    }
    // The device's permanent id names the key, not its position, e.g.
    // "Devices\Device42\Addresses\Line A".
    return QStringLiteral("Devices\\Device%1\\Addresses\\%2").arg(device.PermanentDeviceID()).arg(keyName);
}

void TdmQelConfigCnt::WriteAddressFlags(const QString &key, const TLxTapiAddress &address)
{
    // Each flag is a TRUE/FALSE string value inside the address's own key.
    WriteBoolean(key + QLatin1Char('\\') + FlagCanMakeCall, address.CanMakeCall());
    WriteBoolean(key + QLatin1Char('\\') + FlagHide, address.Hide());
    WriteBoolean(key + QLatin1Char('\\') + FlagInternal, address.AddrInternal());
    WriteBoolean(key + QLatin1Char('\\') + FlagOwner, address.AddrOwner());
}

int TdmQelConfigCnt::LoadDevices(TLxTapiDevices *devices, TLxDeviceList &list)
{
    // Read first; the list is cleared even when devices is null, so the caller then gets an empty
    // list and -1.
    const qint32 currentId = GetCurrentDeviceId();
    list.clear();
    if (!devices)
        return -1;

    int current = -1;
    for (const auto &device : *devices) {
        // The entry holds a non-owning pointer taken from the collection's element.
        list.append({device->Description(), device.get()});
        for (const auto &address : *device->Addresses()) {
            const QString key = addressKeyPath(*device, *address);
            // An existing key means flags were stored before: each stored flag replaces the
            // device's value, and an absent or unreadable one keeps the device's value as its
            // default. A new address gets its current flags written, so the next load finds its
            // key.
            if (KeyExists(key)) {
                address->SetCanMakeCall(ReadBoolean(key + QLatin1Char('\\') + FlagCanMakeCall, address->CanMakeCall()));
                address->SetHide(ReadBoolean(key + QLatin1Char('\\') + FlagHide, address->Hide()));
                address->SetAddrInternal(ReadBoolean(key + QLatin1Char('\\') + FlagInternal, address->AddrInternal()));
                address->SetAddrOwner(ReadBoolean(key + QLatin1Char('\\') + FlagOwner, address->AddrOwner()));
            } else {
                WriteAddressFlags(key, *address);
            }
        }
        // No break: if several devices share the current id, the position of the last one wins.
        if (device->PermanentDeviceID() == currentId)
            current = list.size() - 1;
    }
    // -1 when no device matches, including the case where currentId is the unset default 0 and no
    // device has id 0.
    return current;
}

void TdmQelConfigCnt::SaveDevices(const TLxDeviceList &list)
{
    for (const TLxDeviceEntry &entry : list) {
        // Uses the same addressKeyPath as LoadDevices, so flags round-trip as long as the address
        // order, and with it any case suffix, stays the same.
        for (const auto &address : *entry.device->Addresses()) {
            const QString key = addressKeyPath(*entry.device, *address);
            WriteAddressFlags(key, *address);
        }
    }
}
