#pragma once

#include <QWizard>

#include "TdmQelConfigCnt.h"

class QComboBox;
class QTableView;
class TLxAddressFlagsModel;
class TLxTapiAddress;
class TLxTapiDevices;
class TdmQelHelpRouter;

// The configuration wizard: the user picks the telephony device the client
// works with and sets the four flags of each of its addresses. Opening it
// reconciles the address flags with the settings store; "Finish" stores the
// device, every address's flags and the application's version (which marks
// the installation as configured); "Cancel" stores nothing more and puts
// the flags of the live addresses back as they were when it opened. A
// store that refuses the writes at "Finish" is reported in an "Error" box
// and the wizard stays open.
class TfrmQelSignIn : public QWizard
{
    Q_OBJECT

public:
    enum PageId { WelcomePage, TapiConfigurationPage };
    // Help contexts of the window and its pages.
    static constexpr int WelcomeHelpContext = 110;
    static constexpr int TapiHelpContext = 155;

    TfrmQelSignIn(TdmQelConfigCnt *settings, TLxTapiDevices *devices, const QString &executablePath,
                  QWidget *parent = nullptr);
    ~TfrmQelSignIn() override;

    QComboBox *DeviceList() const { return m_deviceList; }
    TLxAddressFlagsModel *AddressTable() const { return m_addresses; }

    // "&Help" opens the help at the current page's context.
    void SetHelpRouter(TdmQelHelpRouter *router) { m_helpRouter = router; }
    int CurrentHelpContext() const;

    void accept() override;
    void reject() override;

private:
    struct AddressFlags
    {
        TLxTapiAddress *address;
        bool canMakeCall, hide, internal, owner;
    };

    void DeviceChanged();

    TdmQelConfigCnt *m_settings;
    QString m_executablePath;
    TLxDeviceList m_devices;
    QComboBox *m_deviceList;
    QTableView *m_grid;
    TLxAddressFlagsModel *m_addresses;
    TdmQelHelpRouter *m_helpRouter = nullptr;
    QList<AddressFlags> m_openingFlags;
};
