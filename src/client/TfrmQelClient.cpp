#include "TfrmQelClient.h"

#include "CallStateText.h"
#include "ITAddress.h"
#include "ITCallInfo.h"
#include "TLxTapiCalls.h"
#include "TapiEvents.h"
#include "TapiReads.h"
#include "TdmLxXpTapi.h"
#include "TdmQelConfigCnt.h"
#include "TdmQelHelpRouter.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QHeaderView>
#include <QListWidget>
#include <QMenuBar>
#include <QSplitter>
#include <QTreeWidget>

namespace {

QString describeCall(const std::shared_ptr<ITCallInfo> &call)
{
    if (!call)
        return QStringLiteral("(no call)");
    auto text = [&](CALLINFO_STRING item) {
        return TapiReads::orFallback([&] { return call->get_CallInfoString(item); }, QString());
    };
    const QString name = text(CIS_CALLERIDNAME);
    const QString number = text(CIS_CALLERIDNUMBER);
    return name.isEmpty() ? number : QStringLiteral("%1 <%2>").arg(name, number);
}

} // namespace

TfrmQelClient::TfrmQelClient(TdmLxXpTapi *telephony, TdmQelConfigCnt *settings, TdmQelHelpRouter *helpRouter,
                             QWidget *parent)
    : QMainWindow(parent)
    , m_telephony(telephony)
    , m_settings(settings)
    , m_helpRouter(helpRouter)
    , m_calls(std::make_unique<TLxTapiCalls>())
    , m_lines(new QTreeWidget)
    , m_eventLog(new QListWidget)
{
    setWindowTitle(QStringLiteral("QEL Halcyte"));

    m_lines->setHeaderLabels({QStringLiteral("Line"), QStringLiteral("Dialable address"), QStringLiteral("Calls")});
    m_lines->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_lines->setRootIsDecorated(false);

    auto *splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(m_lines);
    splitter->addWidget(m_eventLog);
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);

    createMenus();
    m_settings->LoadClientLayout(*this);
}

TfrmQelClient::~TfrmQelClient()
{
    try {
        m_settings->SaveClientLayout(*this);
    } catch (const std::exception &error) {
        qWarning("The window layout could not be saved: %s", error.what());
    }
    // Handlers capture this window: detach them before the window goes.
    if (TLxTAPI *tapi = m_telephony->LxTAPI()) {
        tapi->OnAddress = nullptr;
        tapi->OnCallNotify = nullptr;
        tapi->OnCallState = nullptr;
    }
}

void TfrmQelClient::createMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction *close = file->addAction(QStringLiteral("&Quit Halcyte"));
    connect(close, &QAction::triggered, this, &QWidget::close);

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction *contents = help->addAction(QStringLiteral("&Halcyte Help"));
    connect(contents, &QAction::triggered, this, [this] { m_helpRouter->showTopic(); });
}

void TfrmQelClient::StartClient()
{
    TLxTAPI *tapi = m_telephony->LxTAPI();
    TLxDeviceList devices;
    const int current = m_settings->LoadDevices(tapi->Devices(), devices);
    if (current < 0) {
        logEvent(QStringLiteral("No telephony device is selected."));
        return;
    }
    m_device = devices.at(current).device;
    setWindowTitle(QStringLiteral("QEL Halcyte - %1").arg(m_device->Description()));
    attachTelephonyEvents();
    tapi->MonitorDevice(m_device->PermanentDeviceID());
    showLines();
    logEvent(QStringLiteral("Monitoring %1 (device %2)").arg(m_device->Description()).arg(m_device->PermanentDeviceID()));
}

void TfrmQelClient::attachTelephonyEvents()
{
    TLxTAPI *tapi = m_telephony->LxTAPI();
    tapi->OnCallNotify = [this](TLxTAPI *, const std::shared_ptr<ITAddress> &address,
                                const std::shared_ptr<ITCallNotificationEvent> &event) {
        const auto call = event->get_Call();
        if (m_calls->IndexOf(call) < 0) {
            TLxTapiCall *item = m_calls->Add();
            item->SetCallInfo(call);
        }
        logEvent(QStringLiteral("New call on %1: %2").arg(address->get_AddressName(), describeCall(call)));
        showLines();
    };
    tapi->OnCallState = [this](TLxTAPI *, const std::shared_ptr<ITAddress> &address,
                               const std::shared_ptr<ITCallStateEvent> &event) {
        const auto call = event->get_Call();
        const int index = m_calls->IndexOf(call);
        logEvent(QStringLiteral("%1: %2 %3")
                     .arg(address->get_AddressName(), CallStateText::forState(event->get_State()), describeCall(call)));
        if (index < 0)
            return;
        TLxTapiCall *item = m_calls->Items(index);
        if (event->get_State() == CS_OFFERING)
            item->Inbound = true;
        item->SetState(event->get_State());
        if (event->get_State() == CS_DISCONNECTED)
            m_calls->Delete(index);
        showLines();
    };
    tapi->OnAddress = [this](TLxTAPI *, const std::shared_ptr<ITAddress> &address,
                             const std::shared_ptr<ITAddressEvent> &event) {
        if (event->get_Event() == AE_MSGWAITON || event->get_Event() == AE_MSGWAITOFF)
            logEvent(QStringLiteral("Message waiting %1 on %2")
                         .arg(event->get_Event() == AE_MSGWAITON ? QStringLiteral("on") : QStringLiteral("off"),
                              address ? address->get_AddressName() : QString()));
    };
}

void TfrmQelClient::showLines()
{
    m_lines->clear();
    if (!m_device)
        return;
    for (const auto &address : *m_device->Addresses()) {
        if (address->Hide())
            continue;
        int calls = 0;
        int state = -1;
        for (const auto &call : *m_calls) {
            const auto info = call->CallInfo();
            if (info && TapiReads::orFallback([&] { return info->get_Address(); }, nullptr) == address->Address()) {
                ++calls;
                state = call->State;
            }
        }
        const QString dialable =
            TapiReads::orFallback([&] { return address->Address()->get_DialableAddress(); }, QString());
        auto *row = new QTreeWidgetItem(m_lines, {address->AddressName(), dialable, QString::number(calls)});
        row->setIcon(0, m_telephony->PhoneStateIcon(state < 0 ? CS_IDLE : state));
    }
}

void TfrmQelClient::logEvent(const QString &text)
{
    m_eventLog->addItem(QStringLiteral("%1  %2").arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")), text));
    m_eventLog->scrollToBottom();
}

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

int TfrmQelClient::GetWindowState() const
{
    if (isMinimized())
        return 1;
    return isMaximized() ? 2 : 0;
}

void TfrmQelClient::SetWindowState(int state)
{
    // Applied when the window is shown; minimised starts as normal, since
    // the window comes up for the user either way.
    setWindowState(state == 2 ? Qt::WindowMaximized : Qt::WindowNoState);
}

void TfrmQelClient::BringToFront()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void TfrmQelClient::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        Q_EMIT closed();
}
