#pragma once

#include "NumberTranslator.h"
#include "TdmQelConfig.h"

#include <QList>

class ILxCallsLayout;
class ILxClientLayout;
class ILxPhoneLayout;
class QWidget;
class TLxTapiAddress;
class TLxTapiDevice;
class TLxTapiDevices;

// A device as lists show it: its description, and the device itself.
struct TLxDeviceEntry
{
    QString text;
    TLxTapiDevice *device = nullptr;
};
using TLxDeviceList = QList<TLxDeviceEntry>;

// The client settings store: typed reads and writes of every per-user
// setting under HKEY_CURRENT_USER\Software\Qelmark Systems\<application>,
// the layouts of the client's windows and the per-address flags of the
// telephony devices. Nothing is cached: every read goes to the hive, so a
// change made by another process applies at the next read.
class TdmQelConfigCnt : public TdmQelConfig, public Dialing::DialingSettings
{
    Q_OBJECT

public:
    explicit TdmQelConfigCnt(const QString &applicationName, QObject *parent = nullptr);

    QString ApplicationName() const { return m_applicationName; }

    // Configuration state: "App\Version" is set by the configuration wizard.
    bool IsConfigured() const;
    QString GetAppVersion() const;
    void SetAppVersion(const QString &version);

    bool GetCallLogging() const;
    void SetCallLogging(bool on);

    QString GetHotkeyAnswer() const;
    void SetHotkeyAnswer(const QString &hotkey);
    QString GetHotkeyDial() const;
    void SetHotkeyDial(const QString &hotkey);
    QString GetHotkeyDialSelected() const;
    void SetHotkeyDialSelected(const QString &hotkey);
    QString GetHotkeyDisconnect() const;
    void SetHotkeyDisconnect(const QString &hotkey);

    bool GetAutoPopIn() const;
    void SetAutoPopIn(bool on);
    bool GetAutoPopOnAnswer() const;
    void SetAutoPopOnAnswer(bool on);
    int GetAutoPopOfferDelay() const;
    void SetAutoPopOfferDelay(int seconds);
    bool GetAutoPopOffer() const;
    void SetAutoPopOffer(bool on);
    bool GetAutoPopOut() const;
    void SetAutoPopOut(bool on);

    QString GetInternalAddressExceptions() const;
    void SetInternalAddressExceptions(const QString &patterns);
    int GetInternalAddressMaximumDigits() const;
    void SetInternalAddressMaximumDigits(int digits);
    bool GetDialAsEntered() const;
    void SetDialAsEntered(bool on);
    // Trimmed of spaces when read and when written.
    QString GetEsnCode() const;
    void SetEsnCode(const QString &code);
    bool GetExternalNoSpecPrefix() const;
    void SetExternalNoSpecPrefix(bool on);
    bool GetExternalNoSpecPrefixLD() const;
    void SetExternalNoSpecPrefixLD(bool on);

    qint32 GetCurrentDeviceId() const;
    void SetCurrentDeviceId(qint32 permanentDeviceId);

    // Window layouts. Loading passes every stored property (or its
    // default) to the window; saving writes the floating position and size
    // only while the window is in its normal state or floating, so a
    // maximised or docked window keeps the last normal bounds.
    void LoadClientLayout(ILxClientLayout &window) const;
    void SaveClientLayout(const ILxClientLayout &window);
    void LoadCallsLayout(ILxCallsLayout &window) const;
    void SaveCallsLayout(const ILxCallsLayout &window);
    void LoadPhoneLayout(ILxPhoneLayout &window) const;
    void SavePhoneLayout(const ILxPhoneLayout &window);

    // The placement of the "Customize" and "SignOn" dialogs, under those
    // subkeys of the application's key.
    void SaveDialogPlacement(const QString &dialog, const QWidget &window);
    void RestoreDialogPlacement(const QString &dialog, QWidget &window) const;

    // Fills list with the devices (their description and the device), loads
    // the stored flags into every address, writes the current flags of
    // addresses seen for the first time, and answers the position of the
    // device whose id is "Devices\CurrentID" (the last one if several), or -1.
    int LoadDevices(TLxTapiDevices *devices, TLxDeviceList &list);
    // Stores the four flags of every address of every listed device.
    void SaveDevices(const TLxDeviceList &list);

    // The dialing settings, for number translation.
    QString internalAddressExceptions() const override { return GetInternalAddressExceptions(); }
    int internalAddressMaximumDigits() const override { return GetInternalAddressMaximumDigits(); }
    QString esnCode() const override { return GetEsnCode(); }
    bool externalNoSpecPrefix() const override { return GetExternalNoSpecPrefix(); }
    bool externalNoSpecPrefixLD() const override { return GetExternalNoSpecPrefixLD(); }

    // The setting paths of the column widths each window keeps.
    static const QStringList &ClientColumnPaths();
    static const QStringList &CallsColumnPaths();

protected:
    QString settingsPath() const override { return m_applicationName; }

private:
    static QString addressKeyPath(const TLxTapiDevice &device, const TLxTapiAddress &address);
    void WriteAddressFlags(const QString &key, const TLxTapiAddress &address);

    QString m_applicationName;
};
