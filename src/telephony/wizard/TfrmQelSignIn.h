#pragma once

#include <QWizard>

#include "TdmQelConfigCnt.h"

class QComboBox;
class QTableView;
class TLxAddressFlagsModel;
class TLxTapiDevices;

// The configuration wizard: the user picks the telephony device the client
// works with and sets the four flags of each of its addresses. Opening it
// reconciles the address flags with the settings store; "Finish" stores the
// device, every address's flags and the application's version (which marks
// the installation as configured); "Cancel" stores nothing more.
class TfrmQelSignIn : public QWizard
{
    Q_OBJECT

public:
    enum PageId { WelcomePage, TapiConfigurationPage };

    TfrmQelSignIn(TdmQelConfigCnt *settings, TLxTapiDevices *devices, const QString &executablePath,
                  QWidget *parent = nullptr);
    ~TfrmQelSignIn() override;

    QComboBox *DeviceList() const { return m_deviceList; }
    TLxAddressFlagsModel *AddressTable() const { return m_addresses; }

    void accept() override;

private:
    void DeviceChanged();

    TdmQelConfigCnt *m_settings;
    QString m_executablePath;
    TLxDeviceList m_devices;
    QComboBox *m_deviceList;
    QTableView *m_grid;
    TLxAddressFlagsModel *m_addresses;
};
