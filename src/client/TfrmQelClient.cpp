/*
 * Assembles the main window: a menu bar, a console of Telephone and Call History tabs above a pane
 * that hosts the docked call display, plus the call-handling and tray menus. The constructor
 * creates the call list and the helpers that share it (telephone, tracker, actions, dial selection
 * and hotkeys) and loads the saved layouts. StartClient then docks or floats the display, monitors
 * the configured device, attaches the telephony event handlers and creates the soft phone.
 * Telephony call events go to the tracker, and custom window events route docking, dialing and
 * call pops. The window also answers the settings layer's get and set calls for its bounds, state,
 * history columns and logging.
 */
#include "TfrmQelClient.h"

#include "ClientEvents.h"
#include "ILxCallPopHost.h"
#include "ITAddress.h"
#include "ITCallInfo.h"
#include "MessagePresenter.h"
#include "ScreenPlacement.h"
#include "TLxCallHistoryGrid.h"
#include "TLxCallHistoryPage.h"
#include "TLxHistoryExportDialog.h"
#include "TLxCallList.h"
#include "TLxCallListModel.h"
#include "TLxCallTracker.h"
#include "TLxCallHotkeys.h"
#include "TLxTapiCalls.h"
#include "TLxTrayMode.h"
#include "TapiEvents.h"
#include "TapiReads.h"
#include "TdmLxAccCallHist.h"
#include "TdmLxXpTapi.h"
#include "TdmQelConfigCnt.h"
#include "TdmQelHelpRouter.h"
#include "TLxCallActions.h"
#include "TLxDialSelection.h"
#include "TLxTelephone.h"
#include "TfrmQelCalls.h"
#include "TfrmQelPhone.h"
#include "TfrmQelSignIn.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace ClientEvents;

// The window's pictures live in the client library's resources.
static void initClientResources()
{
    // Q_INIT_RESOURCE has to be used outside any namespace, hence this file-level function, which
    // the constructor calls.
    Q_INIT_RESOURCE(client);
}

namespace {

// Help contexts of the window's parts.
constexpr int TelephoneHelp = 275;
// Both values are set as the helpContext property of the matching widgets in CreateConsole.
constexpr int CallDisplayHelp = 285;

// The height the bottom pane keeps while the call display floats.
constexpr int FloatingPaneHeight = 30;

// One entry of the Text Size submenu: object name, caption and the point size handed to the call
// display.
struct TextSizeItem
{
    const char *name;
    const char *caption;
    int points;
};
// The point sizes match the five that TfrmQelCalls::SetTextSize accepts.
const TextSizeItem TextSizes[] = {{"mnuSmallest", "Smallest", 8}, {"mnuSmaller", "Smaller", 10},
                                  {"mnuMedium", "Medium", 12},     {"mnuLarger", "Larger", 14},
                                  {"mnuLargest", "Largest", 16}};

} // namespace

// The phone-number callback for hotkeys reads m_phone only when called, since the soft phone
// exists only after StartClient; until then it supplies an empty string.
TfrmQelClient::TfrmQelClient(TdmLxXpTapi *telephony, TdmQelConfigCnt *settings, TdmQelHelpRouter *helpRouter,
                             TLxHotkeyEngine *hotkeys, TdmLxAccCallHist *history, QWidget *parent)
    : QMainWindow(parent)
    , m_telephony(telephony)
    , m_settings(settings)
    , m_helpRouter(helpRouter)
    , m_history(history)
    , m_calls(new TLxCallList(this))
    , m_telephone(new TLxTelephone(m_calls, settings, this))
    , m_tracker(new TLxCallTracker(m_calls, settings, this, this))
    , m_actions(new TLxCallActions(m_calls, m_telephone, this, this))
    , m_dialSelection(new TLxDialSelection(m_telephone, this, nullptr, this))
    , m_callHotkeys(new TLxCallHotkeys(hotkeys, settings, m_calls, m_telephone, m_dialSelection,
                                       [this] { return m_phone ? m_phone->NumberText() : QString(); }, this))
{
    initClientResources();
    setObjectName(QStringLiteral("frmQelClient"));
    setWindowTitle(QGuiApplication::applicationDisplayName());
    setWindowIcon(QIcon(QStringLiteral(":/halcyte/halcyte.svg")));

    // The display shares the call list's model and selection, so its current row is the list's
    // selected call.
    m_callDisplay = new TfrmQelCalls(m_calls->Model(), m_calls->Selection(), this);
    m_callDisplay->setWindowIcon(windowIcon());
    connect(m_callDisplay, &TLxDockableForm::undockRequested, this, &TfrmQelClient::UndockCallDisplay);
    connect(m_callDisplay, &TfrmQelCalls::rowDoubleClicked, this, [this] {
        m_actions->Update();
        // Actions are refreshed first, so a double-click answers only when the selected call can
        // be answered.
        if (m_actions->Answer()->isEnabled())
            m_actions->Answer()->trigger();
    });
    CreateMenus();
    CreateConsole();
    connect(m_callDisplay, &TfrmQelCalls::callMenuRequested, this, [this] { ShowCallMenu(true); });
    // The tray mode is created after CreateMenus because it takes m_trayMenu.
    m_tray = new TLxTrayMode(this, m_trayMenu, this);
    m_tracker->SetCallLog(m_history);

    m_settings->LoadClientLayout(*this);
    m_settings->LoadCallsLayout(*m_callDisplay);
    // Routing the loaded size through SetTextSize checks the matching Text Size menu entry.
    SetTextSize(m_callDisplay->GetTextSize());
}

TfrmQelClient::~TfrmQelClient()
{
    // Handlers capture this window: detach them before the window goes.
    if (TLxTAPI *tapi = m_telephony->LxTAPI()) {
        tapi->OnTapiObject = nullptr;
        tapi->OnAddress = nullptr;
        tapi->OnCallNotify = nullptr;
        tapi->OnCallState = nullptr;
        tapi->OnCallMedia = nullptr;
        tapi->OnCallHub = nullptr;
        tapi->OnCallInfoChange = nullptr;
        tapi->OnRequest = nullptr;
        tapi->OnAgent = nullptr;
        tapi->OnAgentSess = nullptr;
        tapi->OnQOS = nullptr;
        tapi->OnAgentHandler = nullptr;
        tapi->OnAcdGroup = nullptr;
        tapi->OnQueue = nullptr;
        tapi->OnDigitDetection = nullptr;
        tapi->OnDigitGeneration = nullptr;
    }
    // A failed save is logged rather than thrown out of the destructor, and the display and phone
    // are deleted either way.
    try {
        m_settings->SaveClientLayout(*this);
        m_settings->SaveCallsLayout(*m_callDisplay);
        if (m_phone)
            m_settings->SavePhoneLayout(*m_phone);
    } catch (const std::exception &error) {
        qWarning("The window layout could not be saved: %s", error.what());
    }
    // A floating display or phone is a window of its own.
    delete m_phone;
    delete m_callDisplay;
}

void TfrmQelClient::CreateMenus()
{
    auto *quit = new QAction(QStringLiteral("&Quit Halcyte"), this);
    quit->setObjectName(QStringLiteral("actClose"));
    // The one Quit action serves both the File menu and the tray menu.
    connect(quit, &QAction::triggered, this, &TfrmQelClient::Quit);

    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(quit);

    QMenu *tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    QAction *customize = tools->addAction(QStringLiteral("&Customize..."));
    customize->setObjectName(QStringLiteral("actToolCustomize"));
    connect(customize, &QAction::triggered, this, [this] { ShowNotBuiltYet(QStringLiteral("The Customize dialog")); });
    QAction *options = tools->addAction(QStringLiteral("&Options..."));
    options->setObjectName(QStringLiteral("actToolOptions"));
    connect(options, &QAction::triggered, this, &TfrmQelClient::ShowOptions);

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction *contents = help->addAction(QStringLiteral("&Halcyte Help"));
    contents->setObjectName(QStringLiteral("actHelp"));
    contents->setShortcut(QKeySequence::HelpContents);
    connect(contents, &QAction::triggered, this, [this] { m_helpRouter->showTopic(); });
    help->addSeparator();
    QAction *about = help->addAction(QStringLiteral("&About QEL Halcyte Client"));
    about->setObjectName(QStringLiteral("actAbout"));
    connect(about, &QAction::triggered, this, [this] { ShowNotBuiltYet(QStringLiteral("The About box")); });

    m_trayMenu = new QMenu(this);
    m_trayMenu->setObjectName(QStringLiteral("pabTrayIcon"));
    QAction *show = m_trayMenu->addAction(QStringLiteral("Show QEL Halcyte Client"));
    show->setObjectName(QStringLiteral("pumDisplayClient"));
    connect(show, &QAction::triggered, this, [this] { SetTrayMode(false); });
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(quit);

    m_callHandling = new QMenu(this);
    m_callHandling->setObjectName(QStringLiteral("pabCallHandling"));
    m_callHandling->addActions(m_actions->All());
    m_sendToSeparator = m_callHandling->addSeparator();
    m_sendTo = m_callHandling->addMenu(QStringLiteral("Send To"));
    m_sendTo->setObjectName(QStringLiteral("pumSendTo"));
    m_textSizeSeparator = m_callHandling->addSeparator();
    QMenu *textSize = m_callHandling->addMenu(QStringLiteral("Text Size"));
    m_textSizeMenu = textSize->menuAction();
    textSize->setObjectName(QStringLiteral("mnuTextSize"));
    // A QActionGroup is exclusive by default, so only one size is checked at a time; SetTextSize
    // chooses which.
    m_textSizes = new QActionGroup(this);
    for (const TextSizeItem &item : TextSizes) {
        QAction *action = textSize->addAction(QString::fromLatin1(item.caption));
        action->setObjectName(QString::fromLatin1(item.name));
        action->setCheckable(true);
        action->setData(item.points);
        m_textSizes->addAction(action);
        // Each action captures its own point size.
        connect(action, &QAction::triggered, this, [this, points = item.points] { SetTextSize(points); });
    }
}

void TfrmQelClient::CreateConsole()
{
    m_console = new QTabWidget;
    m_console->setObjectName(QStringLiteral("rpgcConsole"));
    m_phoneSite = new QWidget;
    m_phoneSite->setObjectName(QStringLiteral("rpnlPhone"));
    m_phoneSite->setProperty("helpContext", TelephoneHelp);
    new QVBoxLayout(m_phoneSite);
    m_phoneSite->layout()->setContentsMargins(0, 0, 0, 0);
    m_console->addTab(m_phoneSite, QStringLiteral("Telephone"));
    // The tab shows only while the soft phone is docked in it.
    m_console->setTabVisible(0, false);

    m_historyPage = new TLxCallHistoryPage(m_history, m_telephone);
    connect(m_historyPage, &TLxCallHistoryPage::exportRequested, this, [this] {
        // Export is offered only when a history store exists.
        if (m_history)
            TLxHistoryExportDialog::Run(this, m_history->DatabasePath());
    });
    m_console->addTab(m_historyPage, QStringLiteral("Call History"));

    m_callsPane = new QWidget;
    m_callsPane->setObjectName(QStringLiteral("rpnlCalls"));
    m_callsPane->setProperty("helpContext", CallDisplayHelp);
    m_queueSite = new QWidget;
    m_queueSite->setObjectName(QStringLiteral("rpnlQueue"));
    new QVBoxLayout(m_queueSite);
    m_queueSite->layout()->setContentsMargins(0, 0, 0, 0);
    auto *paneLayout = new QVBoxLayout(m_callsPane);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    paneLayout->addWidget(m_queueSite);
    // 30 pixels is the least the pane takes, and the height it keeps while the display floats.
    m_callsPane->setMinimumHeight(FloatingPaneHeight);

    m_splitter = new QSplitter(Qt::Vertical);
    m_splitter->setObjectName(QStringLiteral("rsplMain"));
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(m_console);
    m_splitter->addWidget(m_callsPane);
    // Extra height goes to the console; the calls pane keeps its size when the window grows.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        // The pane height is remembered only while docked; a floating display is told -1 so it
        // reports its stored dock height instead.
        if (m_callDisplay->Docked())
            m_callsPaneHeight = CallsPaneHeight();
        m_callDisplay->SetDockPaneHeight(m_callDisplay->Docked() ? m_callsPaneHeight : -1);
    });
    setCentralWidget(m_splitter);
}

void TfrmQelClient::StartClient()
{
    // The pane is sized before docking, so the display lands in a pane of its stored height.
    if (m_callDisplay->Docked()) {
        SetCallsPaneHeight(m_callDisplay->GetDockHeight());
        DockCallDisplay();
    } else {
        SetCallsPaneHeight(FloatingPaneHeight);
        m_callDisplay->Float();
    }

    try {
        TLxTAPI *tapi = m_telephony->LxTAPI();
        TLxDeviceList devices;
        // LoadDevices returns the index of the configured device, or a negative value when none is
        // set up; then nothing is monitored and no handlers are attached.
        const int current = m_settings->LoadDevices(tapi->Devices(), devices);
        if (current >= 0) {
            m_device = devices.at(current).device;
            m_telephone->LoadAddresses(m_device);
            tapi->MonitorDevice(m_device->PermanentDeviceID());
            // Handlers are attached only after monitoring has started.
            AttachTapiEvents();
        }
    } catch (const std::exception &error) {
        // The window then simply sees no calls.
        qWarning("The telephony device could not be monitored: %s", error.what());
    }

    // The phone is built after the addresses are loaded and restores its own layout, floating if
    // it was left undocked.
    m_phone = new TfrmQelPhone(m_telephone, this);
    m_phone->setWindowIcon(windowIcon());
    connect(m_phone, &TLxDockableForm::undockRequested, this, &TfrmQelClient::UndockPhone);
    m_settings->LoadPhoneLayout(*m_phone);
    if (!m_phone->Docked())
        m_phone->Float();
    m_console->setCurrentIndex(0);

    // The first address that reports a waiting message turns the indicator on; a failed read
    // counts as not waiting.
    for (const TLxAddressEntry &entry : m_telephone->GetAddressList()) {
        const bool waiting =
            TapiReads::orFallback([&] { return entry.address->Address()->get_MessageWaiting(); }, false);
        if (waiting) {
            Set_MWI(true);
            break;
        }
    }
    // Without a docked soft phone the history is what the console shows.
    if (!m_phone->Docked())
        m_console->setCurrentIndex(1);
    RegisterCallHotkeys();
}

void TfrmQelClient::AttachTapiEvents()
{
    TLxTAPI *tapi = m_telephony->LxTAPI();
    // A generic no-op that accepts any arguments, so one lambda fits every handler type.
    auto ignore = [](auto &&...) {};
    tapi->OnTapiObject = ignore;
    tapi->OnAddress = [this](TLxTAPI *, const std::shared_ptr<ITAddress> &, const std::shared_ptr<ITAddressEvent> &event) {
        // Message-waiting on and off from any address drive the indicator; other address events
        // are dropped.
        if (event->get_Event() == AE_MSGWAITON)
            Set_MWI(true);
        else if (event->get_Event() == AE_MSGWAITOFF)
            Set_MWI(false);
    };
    // Call notifications, state changes and info changes all go to the tracker.
    tapi->OnCallNotify = [this](TLxTAPI *, const std::shared_ptr<ITAddress> &,
                                const std::shared_ptr<ITCallNotificationEvent> &event) { m_tracker->OnCallNotify(event); };
    tapi->OnCallState = [this](TLxTAPI *, const std::shared_ptr<ITAddress> &,
                               const std::shared_ptr<ITCallStateEvent> &event) { m_tracker->OnCallState(event); };
    tapi->OnCallMedia = ignore;
    tapi->OnCallHub = ignore;
    tapi->OnCallInfoChange = [this](TLxTAPI *, const std::shared_ptr<ITAddress> &,
                                    const std::shared_ptr<ITCallInfoChangeEvent> &event) {
        m_tracker->OnCallInfoChange(event);
    };
    tapi->OnRequest = ignore;
    tapi->OnAgent = ignore;
    tapi->OnAgentSess = ignore;
    tapi->OnQOS = ignore;
    tapi->OnAgentHandler = ignore;
    tapi->OnAcdGroup = ignore;
    tapi->OnQueue = ignore;
    tapi->OnDigitDetection = ignore;
    tapi->OnDigitGeneration = ignore;
}

void TfrmQelClient::RegisterCallHotkeys()
{
    m_callHotkeys->Register();
}

void TfrmQelClient::ShowNotBuiltYet(const QString &what)
{
    showMessage(QGuiApplication::applicationDisplayName(),
                QStringLiteral("%1 is not available in this version of the client.").arg(what));
}

void TfrmQelClient::ShowOptions()
{
    TfrmQelSignIn wizard(m_settings, m_telephony->LxTAPI()->Devices(), QCoreApplication::applicationFilePath(), this);
    if (wizard.exec() != QDialog::Accepted)
        return;
    showMessage(QGuiApplication::applicationDisplayName(),
                QStringLiteral("The configuration changes you have made will not take effect\r\n"
                               "until the next time you log into the QEL Halcyte Client."),
                MessagePresenter::Icon::Warning);
}

QVariant TfrmQelClient::GetCallBuffer(CALLINFO_BUFFER selector) const
{
    // The buffer is read from the selected call; with none, or no call info, the result is a null
    // QVariant.
    const TLxTapiCall *call = m_calls->SelectedCall();
    if (!call || !call->CallInfo())
        return {};
    const QByteArray bytes =
        TapiReads::orFallback([&] { return call->CallInfo()->get_CallInfoBuffer(selector); }, QByteArray());
    // An empty buffer or a failed read also gives a null QVariant; other bytes are decoded as
    // UTF-8.
    return bytes.isEmpty() ? QVariant() : QVariant(QString::fromUtf8(bytes));
}

void TfrmQelClient::SetCallBuffer(CALLINFO_BUFFER selector, const QVariant &value)
{
    const TLxTapiCall *call = m_calls->SelectedCall();
    if (!call || !call->CallInfo())
        return;
    // Byte arrays are written unchanged; any other value goes in as its string form in UTF-8.
    const QByteArray bytes = value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
    call->CallInfo()->put_CallInfoBuffer(selector, bytes);
}

void TfrmQelClient::AdoptCall(const std::shared_ptr<ITCallInfo> &callInfo,
                              const std::shared_ptr<ITBasicCallControl> &callControl, const QString &dialedNumber)
{
    m_calls->AddCall(callInfo, callControl, dialedNumber);
}

void TfrmQelClient::CompleteAccountCode(int callId, const QString &accountCode)
{
    // A live call carries the code into its history row when it ends; an
    // ended one has its row, written in this run, updated.
    if (TLxTapiCall *call = m_calls->Calls()->FindItemID(callId))
        call->AccountCode = accountCode;
    else if (m_history)
        m_history->SetAccountCode(callId, accountCode);
}

void TfrmQelClient::SetCallEventHandler(ILxCallEventHandler *handler)
{
    m_tracker->SetCallEventHandler(handler);
}

bool TfrmQelClient::event(QEvent *event)
{
    // The custom event types from ClientEvents are handled here and anything else goes to
    // QMainWindow. The static_casts take the events to be posted as the matching classes.
    switch (int(event->type())) {
    case WM_DOCK_CALLS:
        DockCallDisplay();
        return true;
    case WM_DOCK_PHONE:
        DockPhone();
        return true;
    case WM_DIAL_SELECTION:
        m_dialSelection->Run();
        return true;
    case WM_POP_INBOUND:
        InboundPop(static_cast<CallPopEvent *>(event)->callId());
        return true;
    case WM_POP_OUTBOUND:
        OutboundPop(static_cast<CallPopEvent *>(event)->callId());
        return true;
    case WM_RUN_MACRO: {
        const auto *macro = static_cast<RunMacroEvent *>(event);
        RunMacro(macro->macroId(), macro->callId());
        return true;
    }
    default:
        return QMainWindow::event(event);
    }
}

void TfrmQelClient::InboundPop(int callId)
{
    // A call that is no longer on the list cannot be selected, and then no pop runs.
    if (!m_calls->SelectCallId(callId))
        return;
    // Without a pop host the call is still selected.
    if (m_popHost)
        m_popHost->RunInboundPop(callId);
}

void TfrmQelClient::OutboundPop(int callId)
{
    if (!m_calls->SelectCallId(callId))
        return;
    if (m_popHost)
        m_popHost->RunOutboundPop(callId);
}

void TfrmQelClient::RunMacro(int macroId, int callId)
{
    const TLxTapiCall *current = m_calls->SelectedCall();
    // Nothing runs without a selected call or a pop host.
    if (!current || !m_popHost)
        return;
    // Example: CurrentCall with macro 7 runs macro 7 on the selected call. A specific call ID
    // instead selects that call and runs the pop for its direction.
    if (callId == RunMacroEvent::CurrentCall && macroId != 0) {
        m_popHost->RunMacro(macroId, current->ID());
        return;
    }
    if (!m_calls->SelectCallId(callId))
        return;
    const TLxTapiCall *call = m_calls->SelectedCall();
    // An unreadable origin or missing call info gives 0, which is treated as inbound.
    const qint32 origin = TapiReads::orFallback(
        [&] { return call->CallInfo() ? call->CallInfo()->get_CallInfoLong(CIL_ORIGIN) : 0; }, qint32(0));
    if (quint32(origin) & LINECALLORIGIN_OUTBOUND)
        m_popHost->RunOutboundPop(callId);
    else
        m_popHost->RunInboundPop(callId);
}

void TfrmQelClient::DockCallDisplay()
{
    // The pane is sized first, then the display docks, then the pane height is reported so
    // GetDockHeight follows it.
    SetCallsPaneHeight(m_callDisplay->GetDockHeight());
    m_callDisplay->DockInto(m_queueSite);
    m_callDisplay->SetDockPaneHeight(m_callsPaneHeight);
}

void TfrmQelClient::UndockCallDisplay()
{
    // Read while still docked, GetDockHeight returns the live pane height, which is kept as the
    // height to restore. Clearing the pane height next makes later reads return that stored value.
    m_callDisplay->SetDockHeight(m_callDisplay->GetDockHeight());
    m_callDisplay->SetDockPaneHeight(-1);
    m_callDisplay->SetDocked(false);
    SetCallsPaneHeight(FloatingPaneHeight);
    m_callDisplay->Float();
}

void TfrmQelClient::DockPhone()
{
    m_phone->DockInto(m_phoneSite);
    // The Telephone tab is shown and brought forward only while the phone is in it.
    m_console->setTabVisible(0, true);
    m_console->setCurrentIndex(0);
}

void TfrmQelClient::UndockPhone()
{
    m_phone->SetDocked(false);
    m_console->setTabVisible(0, false);
    m_phone->Float();
}

void TfrmQelClient::ShowCallMenu(bool onCallDisplay)
{
    m_actions->Update(true);
    // "Send To" lists the call-pop macros of the current call's direction
    // once scripts are loaded; until then it has nothing to offer.
    m_sendTo->clear();
    const bool sendTo = !m_sendTo->isEmpty();
    m_sendToSeparator->setVisible(sendTo);
    m_sendTo->menuAction()->setVisible(sendTo);
    // The Text Size entries appear only when the menu is opened from the call display.
    m_textSizeSeparator->setVisible(onCallDisplay);
    m_textSizeMenu->setVisible(onCallDisplay);
    m_callHandling->popup(QCursor::pos());
}

bool TfrmQelClient::Get_MWI() const
{
    return m_telephone->GetMessageWaiting();
}

void TfrmQelClient::Set_MWI(bool on)
{
    m_telephone->SetMessageWaiting(on);
}

void TfrmQelClient::SetCallsPaneHeight(int height)
{
    // The height is clamped to at least 30. The total is the splitter's height but no less than
    // the pane plus 100, so a splitter not yet laid out, with a 120 pane, gets sizes 100 and 120.
    m_callsPaneHeight = std::max(height, FloatingPaneHeight);
    const int total = std::max(m_splitter->height(), m_callsPaneHeight + 100);
    m_splitter->setSizes({total - m_callsPaneHeight, m_callsPaneHeight});
}

int TfrmQelClient::CallsPaneHeight() const
{
    const QList<int> sizes = m_splitter->sizes();
    // Falls back to the stored height when the splitter has no second section or that section has
    // no size yet.
    return sizes.size() == 2 && sizes.at(1) > 0 ? sizes.at(1) : m_callsPaneHeight;
}

void TfrmQelClient::SetTextSize(int points)
{
    // The display may replace an unsupported size with 8, so the menu checks follow the size it
    // actually took: asking for 11 checks Smallest.
    if (m_callDisplay->GetTextSize() != points)
        m_callDisplay->SetTextSize(points);
    const int shown = m_callDisplay->GetTextSize();
    for (QAction *action : m_textSizes->actions())
        action->setChecked(action->data().toInt() == shown);
}

void TfrmQelClient::SetTrayMode(bool toTray)
{
    m_tray->SetTrayMode(toTray);
}

void TfrmQelClient::Quit()
{
    m_quitting = true;
    close();
}

void TfrmQelClient::closeEvent(QCloseEvent *event)
{
    // An open conference dialog blocks even Quit; m_quitting is reset so that a later close-box
    // click goes to the tray rather than quitting.
    if (QWidget *conference = m_actions->ConferenceDialog()) {
        // Its calls would be lost: finish the conference first.
        event->ignore();
        m_quitting = false;
        conference->raise();
        conference->activateWindow();
        return;
    }
    if (!m_quitting) {
        // The close box, or the task bar's Close: to the tray.
        event->ignore();
        SetTrayMode(true);
        return;
    }
    // Only Quit reaches here: the flag is cleared, the phone and the window hide, and closed tells
    // the owner.
    m_quitting = false;
    event->accept();
    if (m_phone)
        m_phone->hide();
    hide();
    Q_EMIT closed();
}

void TfrmQelClient::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Minimising sends the window to the tray unless it is already there.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && !m_tray->InTray())
        SetTrayMode(true);
}

void TfrmQelClient::showEvent(QShowEvent *event)
{
    // Only on the first show are the restored bounds moved onto a screen when they fall off it.
    if (!m_placed) {
        m_placed = true;
        const QRect bounds(pos(), size());
        const QRect placed = ScreenPlacement::ontoScreen(bounds);
        if (placed != bounds) {
            move(placed.topLeft());
            resize(placed.size());
        }
    }
    QMainWindow::showEvent(event);
}

// The stored position is the frame's, as move() takes it, and the size the
// client area's, as resize() takes it: read back the same way, a start and
// a quit leave them as they were.
void TfrmQelClient::SetTop(int top)
{
    move(x(), top);
}

void TfrmQelClient::SetLeft(int left)
{
    move(left, y());
}

void TfrmQelClient::SetWidth(int width)
{
    resize(width, height());
}

void TfrmQelClient::SetHeight(int height)
{
    resize(width(), height);
}

// Stored codes: 1 minimised, 2 maximised, 0 otherwise.
int TfrmQelClient::GetWindowState() const
{
    if (isMinimized())
        return 1;
    return isMaximized() ? 2 : 0;
}

void TfrmQelClient::SetWindowState(int state)
{
    // A minimised start comes up normal: the window appears for the user
    // either way, and the tray takes it when minimised.
    setWindowState(state == 2 ? Qt::WindowMaximized : Qt::WindowNoState);
}

// These column paths are the Call History grid's, not the call display's.
int TfrmQelClient::GetColumnWidth(const QString &path) const
{
    return CallHistoryGrid()->ColumnWidthByPath(path);
}

void TfrmQelClient::SetColumnWidth(const QString &path, int width)
{
    CallHistoryGrid()->SetColumnWidthByPath(path, width);
}

TLxCallHistoryGrid *TfrmQelClient::CallHistoryGrid() const
{
    return m_historyPage->Grid();
}

bool TfrmQelClient::GetCallLogging() const
{
    return m_historyPage->LoggingOn()->isChecked();
}

// The logging state is changed by triggering the page's action rather than setting its check, so
// the page's triggered handlers run.
void TfrmQelClient::SetCallLogging(bool on)
{
    (on ? m_historyPage->LoggingOn() : m_historyPage->LoggingOff())->trigger();
}
