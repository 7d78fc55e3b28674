/*
 * Builds a two-page wizard: a welcome page, then a page with a device combo box above a grid bound
 * to an address flags model. At construction it loads the devices from the settings, takes a
 * snapshot of every address's four flags, fills the combo and binds the selected device to the
 * grid. The grid then edits flags directly on the live address objects. accept writes the chosen
 * device, all devices and the executable's product version and closes only if none of that throws;
 * reject writes the snapshot back, undoing the grid's edits.
 */
#include "TfrmQelSignIn.h"

#include "FileVersionInfo.h"
#include "MessagePresenter.h"
#include "TdmQelHelpRouter.h"
#include "TLxAddressFlagsModel.h"
#include "TLxTapiDevice.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>
#include <QWizardPage>

namespace {

// Key under which the window placement is both restored and saved.
const QString PlacementPath = QStringLiteral("SignOn");

// Returns an unparented page; setPage hands it to the wizard.
QWizardPage *makePage(const QString &title, const QString &subtitle)
{
    auto *page = new QWizardPage;
    page->setTitle(title);
    page->setSubTitle(subtitle);
    return page;
}

} // namespace

// The combo and grid start unparented and are reparented when the page layouts take them; the
// model is parented to the wizard so it is deleted with it.
TfrmQelSignIn::TfrmQelSignIn(TdmQelConfigCnt *settings, TLxTapiDevices *devices, const QString &executablePath,
                             QWidget *parent)
    : QWizard(parent)
    , m_settings(settings)
    , m_executablePath(executablePath)
    , m_deviceList(new QComboBox)
    , m_grid(new QTableView)
    , m_addresses(new TLxAddressFlagsModel(this))
{
    setWindowTitle(QGuiApplication::applicationDisplayName());
    setWizardStyle(QWizard::ModernStyle);
    setOption(QWizard::NoBackButtonOnStartPage);
    setButtonText(QWizard::NextButton, QStringLiteral("&Next >"));
    setButtonText(QWizard::BackButton, QStringLiteral("< &Back"));
    setButtonText(QWizard::FinishButton, QStringLiteral("&Finish"));
    setButtonText(QWizard::CancelButton, QStringLiteral("Cancel"));
    setButtonText(QWizard::HelpButton, QStringLiteral("&Help"));
    setOption(QWizard::HaveHelpButton);
    // Help goes through the router only once SetHelpRouter has set one; before that the Help
    // button does nothing.
    connect(this, &QWizard::helpRequested, this, [this] {
        if (m_helpRouter)
            m_helpRouter->showContext(CurrentHelpContext());
    });

    QWizardPage *welcome = makePage(QStringLiteral("Welcome Halcyte"),
                                    QStringLiteral("This wizard helps you configure Halcyte for use."));
    auto *intro = new QLabel(QStringLiteral(
        "Halcyte watches the lines of one telephony device and shows every call on them.\n\n"
        "On the next page, choose the device and tell Halcyte how to treat each of its lines: "
        "hide lines you do not want to see, mark the lines you may call from, the internal "
        "extensions of your office switch, and the lines Halcyte may answer and control."));
    intro->setWordWrap(true);
    (new QVBoxLayout(welcome))->addWidget(intro);

    QWizardPage *tapi = makePage(QStringLiteral("TAPI Configuration"),
                                 QStringLiteral("Please select the Telephony Service Provider that you would like to use with Halcyte."));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Telephony Service Provider (TSP):"), m_deviceList);
    auto *layout = new QVBoxLayout(tapi);
    layout->addLayout(form);
    layout->addWidget(m_grid);

    m_grid->setModel(m_addresses);
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // Fixed widths for the four check-box columns only; the appearance column stretches to fill
    // the rest.
    const int widths[] = {55, 56, 54, 55};
    for (int column = 0; column < 4; ++column)
        m_grid->setColumnWidth(column, widths[column]);

    setPage(WelcomePage, welcome);
    setPage(TapiConfigurationPage, tapi);
    // A configured installation skips the welcome.
    setStartId(m_settings->IsConfigured() ? TapiConfigurationPage : WelcomePage);

    // LoadDevices fills m_devices and returns the stored current device's index; a negative result
    // is treated as no stored choice.
    const int current = m_settings->LoadDevices(devices, m_devices);
    // The snapshot covers every address on every device, not just the selected one, because the
    // user can switch devices and edit several before cancelling.
    for (const TLxDeviceEntry &entry : std::as_const(m_devices))
        for (const auto &address : *entry.device->Addresses())
            m_openingFlags.append({address.get(), address->CanMakeCall(), address->Hide(), address->AddrInternal(),
                                   address->AddrOwner()});
    for (const TLxDeviceEntry &entry : std::as_const(m_devices))
        m_deviceList->addItem(entry.text);
    // With no stored choice the first device is selected, and -1 (nothing) on an empty list; e.g.
    // three devices and current = -1 select row 0.
    m_deviceList->setCurrentIndex(current >= 0 ? current : (m_devices.isEmpty() ? -1 : 0));
    // Connected after the combo is filled, so the items added above do not trigger DeviceChanged;
    // the explicit call below binds the initial selection once.
    connect(m_deviceList, &QComboBox::currentIndexChanged, this, &TfrmQelSignIn::DeviceChanged);
    DeviceChanged();

    // Default size first, so a restored placement overrides it.
    resize(640, 420);
    m_settings->RestoreDialogPlacement(PlacementPath, *this);
}

TfrmQelSignIn::~TfrmQelSignIn()
{
    // Saved on destruction, so the placement is kept whether the wizard finished or was cancelled.
    m_settings->SaveDialogPlacement(PlacementPath, *this);
}

void TfrmQelSignIn::DeviceChanged()
{
    const int index = m_deviceList->currentIndex();
    // With index -1 the model gets nullptr and shows no rows.
    m_addresses->setDevice(index >= 0 ? m_devices.at(index).device : nullptr);
}

int TfrmQelSignIn::CurrentHelpContext() const
{
    // Every page other than the configuration page maps to the welcome context.
    return currentId() == TapiConfigurationPage ? TapiHelpContext : WelcomeHelpContext;
}

void TfrmQelSignIn::accept()
{
    try {
        const int index = m_deviceList->currentIndex();
        // With nothing selected the stored current device is left as it was, while the devices are
        // still saved.
        if (index >= 0)
            m_settings->SetCurrentDeviceId(m_devices.at(index).device->PermanentDeviceID());
        m_settings->SaveDevices(m_devices);
        // The version is written last, so a throw in the device writes leaves it unset.
        m_settings->SetAppVersion(ReadFileVersionStrings(m_executablePath).productVersion);
    } catch (const std::exception &error) {
        // Nothing is lost: the choices stay on screen to try again or cancel.
        showError(QString::fromUtf8(error.what()));
        return;
    }
    QWizard::accept();
}

void TfrmQelSignIn::reject()
{
    // Restores every snapshotted address, edited or not; nothing is written to the settings here.
    for (const AddressFlags &flags : std::as_const(m_openingFlags)) {
        flags.address->SetCanMakeCall(flags.canMakeCall);
        flags.address->SetHide(flags.hide);
        flags.address->SetAddrInternal(flags.internal);
        flags.address->SetAddrOwner(flags.owner);
    }
    QWizard::reject();
}
