/*
 * Builds the actions on the current call and keeps their enabled state in step with the call list.
 * The constructor wires the list's selection and model signals to Update, which asks CallFeatures
 * about the selected call. Each action's triggered signal runs one handler on the selected call.
 * Park and Transfer first pass Check, which explains a refusal in an error box, while Answer and
 * Hold swallow telephony errors. The conference dialog is held in a guarded pointer that keeps
 * Conference disabled while the dialog is open.
 */
#include "TLxCallActions.h"

#include "CallFeatures.h"
#include "ILxCallDialogHost.h"
#include "ITCallInfo.h"
#include "MessagePresenter.h"
#include "TapiError.h"
#include "TLxCallList.h"
#include "TLxCallListModel.h"
#include "TLxTapiCall.h"
#include "TLxTelephone.h"
#include "TfrmLxDoTrnsfrConf.h"
#include "TfrmLxEstConf.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QWidget>

TLxCallActions::TLxCallActions(TLxCallList *calls, TLxTelephone *telephone, ILxCallDialogHost *host, QObject *parent)
    : QObject(parent), m_calls(calls), m_telephone(telephone), m_host(host)
{
    m_answer = makeAction("actCallAnswer", QStringLiteral("Answer"), &TLxCallActions::AnswerCall);
    m_conference = makeAction("actCallConference", QStringLiteral("Conference"), &TLxCallActions::ConferenceCall);
    // Passing nullptr leaves out makeAction's triggered connection; the lambda below sends
    // Disconnect to the telephone's DisconnectSelected instead.
    m_disconnect = makeAction("actCallDisconnect", QStringLiteral("Disconnect"), nullptr);
    connect(m_disconnect, &QAction::triggered, this, [this] { m_telephone->DisconnectSelected(); });
    m_hold = makeAction("actCallHold", QStringLiteral("Hold"), &TLxCallActions::ToggleHold);
    m_park = makeAction("actCallPark", QStringLiteral("Park"), &TLxCallActions::ParkCall);
    m_transfer = makeAction("actCallTransfer", QStringLiteral("Transfer"), &TLxCallActions::TransferCall);

    // The current call, or its state, changed.
    const TLxCallListModel *model = m_calls->Model();
    connect(m_calls->Selection(), &QItemSelectionModel::currentChanged, this, [this] { Update(); });
    // Only a change whose top-left row is the selected call's row re-evaluates; edits to other
    // calls leave the actions alone.
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &topLeft) {
        if (topLeft.row() == m_calls->SelectedCallIndex())
            Update();
    });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { Update(); });
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { Update(); });
    // Sets the first enabled states before any signal has fired.
    Update();
}

QAction *TLxCallActions::makeAction(const char *name, const QString &caption, void (TLxCallActions::*run)())
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    if (run)
        connect(action, &QAction::triggered, this, run);
    return action;
}

void TLxCallActions::Update(bool giveFocus)
{
    const TLxTapiCall *call = m_calls->SelectedCall();
    // Gives false when there is no selected call, so every feature-based action is disabled when
    // the list has no current call.
    auto allows = [call](std::initializer_list<quint32> masks, std::initializer_list<int> states) {
        return call && CallFeatures::allows(*call, masks, states);
    };
    m_answer->setEnabled(allows({LINECALLFEATURE_ANSWER, LINECALLFEATURE_ACCEPT}, {CS_OFFERING}));
    m_disconnect->setEnabled(allows({LINECALLFEATURE_DROP}, {CS_INPROGRESS, CS_CONNECTED}));
    m_hold->setEnabled(allows({LINECALLFEATURE_HOLD, LINECALLFEATURE_UNHOLD}, {CS_CONNECTED, CS_HOLD}));
    // Hold is the only action whose caption follows the state: a held call shows Unhold, and
    // anything else, including no call, shows Hold.
    m_hold->setText(call && CallFeatures::state(*call) == CS_HOLD ? QStringLiteral("Unhold") : QStringLiteral("Hold"));
    m_park->setEnabled(allows({LINECALLFEATURE_PARK}, {CS_CONNECTED}));
    m_transfer->setEnabled(allows({LINECALLFEATURE_SETUPTRANSFER}, {CS_CONNECTED}));
    // While a conference dialog is open, the action stays off whatever the call allows, so a
    // second dialog cannot be opened over it.
    if (m_conferenceDialog) {
        m_conference->setEnabled(false);
        if (giveFocus) {
            m_conferenceDialog->raise();
            m_conferenceDialog->activateWindow();
        }
    } else {
        m_conference->setEnabled(allows({LINECALLFEATURE_SETUPCONF}, {CS_CONNECTED}));
    }
}

void TLxCallActions::AnswerCall()
{
    const TLxTapiCall *call = m_calls->SelectedCall();
    if (!call)
        return;
    try {
        // A null control skips the answer without a message.
        if (const auto control = call->GetBasicCallControl())
            control->Answer();
    } catch (const TapiError &) {
        // The caller may have given up meanwhile: the list shows it.
    }
}

void TLxCallActions::ToggleHold()
{
    const TLxTapiCall *call = m_calls->SelectedCall();
    // Unreadable line features (an empty result) end the toggle quietly, unlike Park and Transfer,
    // which report them.
    if (!call || !CallFeatures::features(*call))
        return;
    try {
        const auto control = call->GetBasicCallControl();
        // A held call gets Hold(false) and is taken off hold, and a connected one gets Hold(true).
        // An unreadable state also compares unequal to CS_HOLD, so it too asks for a hold.
        if (control)
            control->Hold(CallFeatures::state(*call) != CS_HOLD);
    } catch (const TapiError &) {
    }
}

bool TLxCallActions::Check(const TLxTapiCall *call, quint32 feature, const QString &featureRefusal,
                           std::initializer_list<int> states, const QString &stateRefusal)
{
    QString refusal;
    // Declared outside the chain so that the features read in the second test are available to the
    // third; the first test that fails sets the only message shown.
    std::optional<quint32> features;
    if (!call)
        refusal = QStringLiteral("Call entry could not be located.");
    else if (!(features = CallFeatures::features(*call)))
        refusal = QStringLiteral("Unable to retrieve appearance capabilities.");
    else if (!(*features & feature))
        refusal = featureRefusal;
    else if (const auto state = CallFeatures::state(*call);
             !state || std::find(states.begin(), states.end(), *state) == states.end())
        refusal = stateRefusal;
    // Example: a connected call whose features lack LINECALLFEATURE_PARK passes the first two
    // tests and fails the third, so ParkCall's featureRefusal is shown.
    if (refusal.isEmpty())
        return true;
    showError(refusal);
    return false;
}

void TLxCallActions::ParkCall()
{
    const TLxTapiCall *call = m_calls->SelectedCall();
    if (!Check(call, LINECALLFEATURE_PARK, QStringLiteral("Park is not a supported call feature on this appearance."),
               {CS_CONNECTED}, QStringLiteral("Call is not in a connected state.  Only connected calls can be parked.")))
        return;
    QString orbit;
    try {
        // Check has just confirmed a selected call with readable features in a connected state; a
        // telephony error here is shown with its own message and the success box is skipped.
        orbit = call->GetBasicCallControl()->ParkIndirect();
    } catch (const TapiError &error) {
        showError(error.message());
        return;
    }
    // The call item may be gone by now: the box runs the event loop after
    // this, and nothing here touches it again.
    showMessage(QStringLiteral("Call Parking"), QStringLiteral("Your call has been parked at: %1").arg(orbit),
                MessagePresenter::Icon::None);
}

void TLxCallActions::TransferCall()
{
    const TLxTapiCall *call = m_calls->SelectedCall();
    if (!Check(call, LINECALLFEATURE_SETUPTRANSFER,
               QStringLiteral("Call transfers are not a supported feature on this appearance."), {CS_CONNECTED, CS_HOLD},
               QStringLiteral("Only a call that is in a connected or on-hold state, may be transferred.")))
        return;
    // The dialog looks the call up by id: it may end while the dialog is open.
    TfrmLxDoTrnsfrConf::Execute(m_host, call->ID());
}

void TLxCallActions::ConferenceCall()
{
    const TLxTapiCall *call = m_calls->SelectedCall();
    // Refusals are silent here: there is no Check box, and the action does nothing when the call
    // no longer allows a conference.
    if (!call || !CallFeatures::allows(*call, {LINECALLFEATURE_SETUPCONF}, {CS_CONNECTED, CS_HOLD}))
        return;
    // The main window refuses to close while the dialog exists, and the
    // action stays disabled; the dialog deletes itself when closed.
    m_conferenceDialog = TfrmLxEstConf::Open(m_host, call->ID());
    // When Open returns nullptr, no watcher is connected and the Update below leaves the action
    // enabled as the call allows.
    if (m_conferenceDialog)
        connect(m_conferenceDialog, &QObject::destroyed, this, [this] {
            // Once the dialog is gone for good, not while it is going.
            QMetaObject::invokeMethod(this, [this] { Update(); }, Qt::QueuedConnection);
        });
    // Disables Conference now that the dialog pointer is set.
    Update();
}
