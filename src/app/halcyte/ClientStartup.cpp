#include "ClientStartup.h"

#include "CurrentLocation.h"
#include "CountryList.h"
#include "DataAccess.h"
#include "MessagePresenter.h"
#include "QuitSignals.h"
#include "Registry.h"
#include "SingleInstanceGuard.h"
#include "TelephonyKeys.h"
#include "TdmLxAccCallHist.h"
#include "TdmLxAccess.h"
#include "TdmLxXpTapi.h"
#include "TdmQelConfigCnt.h"
#include "TdmQelHelpRouter.h"
#include "TfrmQelClient.h"
#include "TfrmQelSignIn.h"
#include "TLxHotkeyEngine.h"

#include <QApplication>
#include <QProcess>

#include <exception>

namespace {

const QString ApplicationTitle = QStringLiteral("QEL Halcyte");

const QString DataAccessMissingText = QStringLiteral(
    "Microsoft's MDAC was not detected on your computer system, but is required!\r\n"
    "You must download and install the Microsoft Data Access Components 2.5 SP3,\r\n"
    "from the Microsoft website.  We also recommend that you download and install\r\n"
    "the lastest Microsoft MDAC version after that.");

const QString NoLocationText = QStringLiteral(
    "You dialing location could not be determined.\r\n\r\n"
    "Please establish/select your dialing location in your computer's\r\n"
    "\"Phone And Modem Options\" (found in the \"Control Panel\").\r\n\r\n"
    "Would you like to make this setting right now?");

QString normalisedSwitch(const QString &argument)
{
    return argument.trimmed().toUpper();
}

void startLocationsEditor()
{
    const QString editor = QCoreApplication::applicationDirPath() + QLatin1String("/halcyte-locations");
    if (!QProcess::startDetached(editor, {}))
        qWarning("Could not start the dialing locations editor %s", qPrintable(editor));
}

} // namespace

ClientStartup::ClientStartup() = default;

ClientStartup::~ClientStartup()
{
    // Reverse order of creation, spelled out: the main window saves its
    // layout while the modules below it still exist.
    m_quitSignals.reset();
    m_mainWindow.reset();
    m_hotkeys.reset();
    m_history.reset();
    m_telephony.reset();
    m_helpRouter.reset();
    m_access.reset();
    m_settings.reset();
    m_guard.reset();
}

bool ClientStartup::isRegistrationStart(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        QString name = normalisedSwitch(argument);
        if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('-')))
            name.remove(0, 1);
        if (name == QLatin1String("REGSERVER") || name == QLatin1String("UNREGSERVER"))
            return true;
    }
    return false;
}

bool ClientStartup::isCompactStart(const QStringList &arguments)
{
    for (const QString &argument : arguments)
        if (normalisedSwitch(argument) == QLatin1String("/COMPACT"))
            return true;
    return false;
}

bool ClientStartup::checkDataAccess()
{
    if (!installedDataAccessVersion().trimmed().isEmpty())
        return true;
    showMessage(QStringLiteral("Critical Error"), DataAccessMissingText, MessagePresenter::Icon::Error,
                MessagePresenter::Buttons::Ok);
    return false;
}

bool ClientStartup::checkDialingLocation()
{
    const QString location = Locations::locationKeyPath(Dialing::GetCurrentLocationId());
    if (Registry::RegistryKey::exists(Registry::Hive::LocalMachine, location))
        return true;
    const auto answer = showMessage(QStringLiteral("Critical Error"), NoLocationText,
                                    MessagePresenter::Icon::Error, MessagePresenter::Buttons::YesNo);
    if (answer == MessagePresenter::Answer::Yes)
        startLocationsEditor();
    return false;
}

bool ClientStartup::start(const QStringList &arguments)
{
    try {
        return startModules(arguments);
    } catch (const std::exception &error) {
        // An unexpected failure ends the start without a box of its own.
        qWarning("Start-up failed: %s", error.what());
        return false;
    }
}

bool ClientStartup::startModules(const QStringList &arguments)
{
    if (isRegistrationStart(arguments))
        return false;
    if (!checkDataAccess() || !checkDialingLocation())
        return false;

    QGuiApplication::setApplicationDisplayName(ApplicationTitle);

    m_guard = std::make_unique<SingleInstanceGuard>();
    if (!m_guard->claim(arguments))
        return false;

    m_settings = std::make_unique<TdmQelConfigCnt>(ApplicationTitle);
    if (m_settings->GetCheckTcpIp()) {
        m_settings->OfferTcpIpTuning();
        m_settings->SetCheckTcpIp(false);
    }

    // The local database; a file it cannot use is reported and the client
    // runs without history.
    m_access = std::make_unique<TdmLxAccess>();
    if (isCompactStart(arguments)) {
        m_access->CompactAndRepair();
        return false;
    }

    m_helpRouter = std::make_unique<TdmQelHelpRouter>();
    m_helpRouter->setHelpFile(TdmQelHelpRouter::defaultHelpFile(QCoreApplication::applicationFilePath()));

    try {
        // The telephony service's country list, written once per machine.
        Locations::CountryList::seedIfMissing();
    } catch (const Registry::RegistryError &error) {
        // A shared machine hive may be read-only: the built-in table serves.
        qWarning("The country list could not be stored: %s", error.what());
    }
    m_telephony = std::make_unique<TdmLxXpTapi>();
    if (m_access->IsOpen())
        m_history = std::make_unique<TdmLxAccCallHist>(m_access.get());

    // One hot-key registry for the whole process: the call hot keys and the
    // call-pop macros' keys share it.
    m_hotkeys = std::make_unique<TLxHotkeyEngine>();
    m_mainWindow = std::make_unique<TfrmQelClient>(m_telephony.get(), m_settings.get(), m_helpRouter.get(),
                                                   m_hotkeys.get(), m_history.get());
    // The running instance does not act on a refused start's command line;
    // it only comes to the front.
    QObject::connect(m_guard.get(), &SingleInstanceGuard::activationRequested, m_mainWindow.get(),
                     &TfrmQelClient::BringToFront);

    if (!passFirstRunGate())
        return false;

    m_mainWindow->StartClient();
    m_mainWindow->show();
    // A logout, a kill or Ctrl+C quits the way the Quit menu does.
    m_quitSignals = std::make_unique<QuitSignals>();
    QObject::connect(m_quitSignals.get(), &QuitSignals::quitRequested, m_mainWindow.get(), &TfrmQelClient::Quit);
    return true;
}

bool ClientStartup::passFirstRunGate()
{
    if (m_settings->IsConfigured())
        return true;
    TfrmQelSignIn wizard(m_settings.get(), m_telephony->LxTAPI()->Devices(), QCoreApplication::applicationFilePath());
    return wizard.exec() == QDialog::Accepted;
}

int ClientStartup::run(QApplication &app)
{
    // The window hides in the tray and boxes open while it does: only Quit
    // ends the client.
    QApplication::setQuitOnLastWindowClosed(false);
    ClientStartup startup;
    if (startup.start(app.arguments().mid(1))) {
        // exit(), not quit(): quit() first asks every window to close, and
        // a floating call display refuses.
        QObject::connect(startup.mainWindow(), &TfrmQelClient::closed, &app, [] { QCoreApplication::exit(0); });
        app.exec();
    }
    return 0;
}
