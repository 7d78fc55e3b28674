/*
 * Runs a modeless dialog that dials further parties from an existing call and manages them as a
 * conference with it. Open finds the call on the host's list and builds the dialog on that call's
 * address and basic call control. Dial creates a consultation call on the address and conferences
 * it with the primary call. It then records the party both in the dialog's own call collection and
 * as an item of the consulting combo box, linked by the party's ID. Join, Remove and Hangup act on
 * the selected item, and Remove and Hangup share EndParty, which drops the party through Forget.
 * UpdateButtons recomputes the button states after each change, and reject hands the remaining
 * parties to the host before the dialog closes and deletes itself.
 */
#include "TfrmLxEstConf.h"

#include "CallFeatures.h"
#include "ConsultationCalls.h"
#include "ILxCallDialogHost.h"
#include "ITAddress.h"
#include "ITCallInfo.h"
#include "MessagePresenter.h"
#include "TLxCallList.h"
#include "TLxTapiCalls.h"
#include "TapiError.h"
#include "TdmLxXpTapi.h"
#include "TdmQelHelpRouter.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// QComboBox::addItem stores its user data under Qt::UserRole, so the party ID passed in Dial is
// what findData and SelectedCall read back through this role.
constexpr int CallIdRole = Qt::UserRole;
// Records which picture an item shows, DialedImage or JoinedImage; UpdateButtons compares it with
// JoinedImage to tell a joined party from one only dialed.
constexpr int ImageRole = Qt::UserRole + 1;

const QString ConferenceErrorCaption = QStringLiteral("Error Managing a Conference Call");

// Whether the far end ended the call: it was busy, did not answer or refused.
bool endedByFarEnd(const std::shared_ptr<ITBasicCallControl> &call)
{
    // A call without ITCallInfo counts as not ended by the far end, and so does one whose state
    // cannot be read, since the TapiError is swallowed.
    const auto info = std::dynamic_pointer_cast<ITCallInfo>(call);
    try {
        return info && info->get_CallState() == CS_DISCONNECTED;
    } catch (const TapiError &) {
        return false;
    }
}

} // namespace

// The three party buttons start disabled, and only UpdateButtons enables them once a party is
// selected and connected.
TfrmLxEstConf::TfrmLxEstConf(ILxCallDialogHost *host, std::shared_ptr<ITAddress> address,
                             std::shared_ptr<ITBasicCallControl> primary, const QString &remoteNumber)
    : QDialog(host->DialogParent())
    , m_host(host)
    , m_address(std::move(address))
    , m_primary(std::move(primary))
    , m_calls(std::make_unique<TLxTapiCalls>())
    , m_primaryCall(new QLineEdit(remoteNumber))
    , m_conferenceIn(new QLineEdit)
    , m_dial(new QPushButton(QStringLiteral("&Dial")))
    , m_consulting(new QComboBox)
    , m_join(new QPushButton(QStringLiteral("&Join")))
    , m_remove(new QPushButton(QStringLiteral("&Remove")))
    , m_hangup(new QPushButton(QStringLiteral("&Hangup")))
{
    setObjectName(QStringLiteral("frmLxEstConf"));
    setWindowTitle(QStringLiteral("Manage a Conference Call"));
    // However it closes, it goes, and its parties with it (see reject()).
    connect(this, &QDialog::finished, this, &QObject::deleteLater);

    m_primaryCall->setObjectName(QStringLiteral("edtPrimaryCall"));
    m_primaryCall->setReadOnly(true);
    m_conferenceIn->setObjectName(QStringLiteral("edtConferenceIn"));
    m_conferenceIn->setMinimumWidth(180);
    m_dial->setObjectName(QStringLiteral("btnDial"));
    // Dial is the default button while the others opt out of auto-default, so Enter in the number
    // field dials.
    m_dial->setDefault(true);
    m_consulting->setObjectName(QStringLiteral("cbxConsultingCall"));
    m_join->setObjectName(QStringLiteral("btnJoin"));
    m_remove->setObjectName(QStringLiteral("btnRemove"));
    m_hangup->setObjectName(QStringLiteral("btnHangup"));
    for (QPushButton *button : {m_join, m_remove, m_hangup}) {
        button->setEnabled(false);
        button->setAutoDefault(false);
    }
    auto *close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("btnClose"));
    close->setAutoDefault(false);

    auto *dialing = new QGroupBox;
    auto *dialingGrid = new QGridLayout(dialing);
    dialingGrid->addWidget(new QLabel(QStringLiteral("Primary Call:")), 0, 0);
    dialingGrid->addWidget(m_primaryCall, 0, 1);
    auto *conferenceInLabel = new QLabel(QStringLiteral("Conference-In:"));
    conferenceInLabel->setBuddy(m_conferenceIn);
    dialingGrid->addWidget(conferenceInLabel, 1, 0);
    dialingGrid->addWidget(m_conferenceIn, 1, 1);
    dialingGrid->addWidget(m_dial, 1, 2);

    auto *conferenced = new QGroupBox(QStringLiteral(" Conferenced Calls "));
    auto *conferencedGrid = new QGridLayout(conferenced);
    auto *consultingLabel = new QLabel(QStringLiteral("Consulting Call:"));
    consultingLabel->setBuddy(m_consulting);
    conferencedGrid->addWidget(consultingLabel, 0, 0);
    conferencedGrid->addWidget(m_consulting, 0, 1);
    auto *partyButtons = new QHBoxLayout;
    partyButtons->addStretch();
    partyButtons->addWidget(m_join);
    partyButtons->addWidget(m_remove);
    partyButtons->addWidget(m_hangup);
    conferencedGrid->addLayout(partyButtons, 1, 0, 1, 2);
    conferencedGrid->setColumnStretch(1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(dialing);
    layout->addWidget(conferenced);
    layout->addLayout(buttons);
    // The dialog takes the size its contents ask for and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_dial, &QPushButton::clicked, this, &TfrmLxEstConf::Dial);
    connect(m_join, &QPushButton::clicked, this, &TfrmLxEstConf::Join);
    connect(m_remove, &QPushButton::clicked, this, &TfrmLxEstConf::Remove);
    connect(m_hangup, &QPushButton::clicked, this, &TfrmLxEstConf::Hangup);
    // Any change of selection, including the automatic ones when items are added or removed,
    // recomputes the buttons.
    connect(m_consulting, &QComboBox::currentIndexChanged, this, &TfrmLxEstConf::UpdateButtons);
    // Close goes through reject, so it asks for confirmation and hands parties over just as Escape
    // and the window's close box do.
    connect(close, &QPushButton::clicked, this, &TfrmLxEstConf::reject);
    TdmQelHelpRouter::installHelpKey(this, m_host->HelpRouter(), HelpContext);
    m_conferenceIn->setFocus();
}

TfrmLxEstConf::~TfrmLxEstConf() = default;

// Returns nullptr without a dialog in four cases: callId is not on the host's list, the call has
// no call info, its address cannot be read (the TapiError leaves address empty), or it has no
// basic call control.
TfrmLxEstConf *TfrmLxEstConf::Open(ILxCallDialogHost *host, int callId)
{
    const TLxTapiCall *call = host->CallList()->Calls()->FindItemID(callId);
    if (!call || !call->CallInfo())
        return nullptr;
    std::shared_ptr<ITAddress> address;
    try {
        address = call->CallInfo()->get_Address();
    } catch (const TapiError &) {
    }
    std::shared_ptr<ITBasicCallControl> control = call->GetBasicCallControl();
    if (!address || !control)
        return nullptr;
    // The dialog keeps its own references to the address and control rather than the list item,
    // and is shown modelessly.
    auto *dialog = new TfrmLxEstConf(host, std::move(address), std::move(control), call->RemoteNumber());
    dialog->show();
    return dialog;
}

void TfrmLxEstConf::Dial()
{
    // Surrounding blanks are dropped; an empty number does nothing.
    const QString number = m_conferenceIn->text().trimmed();
    if (number.isEmpty())
        return;
    std::shared_ptr<ITBasicCallControl> consultation;
    try {
        consultation = m_address->CreateCall(number, LINEADDRESSTYPE_PHONENUMBER, TAPIMEDIATYPE_AUDIO);
    } catch (const TapiError &error) {
        // A failure with an empty message is dropped without telling the user.
        if (!error.message().isEmpty())
            showError(error.message(), ConferenceErrorCaption);
        return;
    }

    std::shared_ptr<ITCallInfo> info;
    try {
        // Returns once the party has answered; one that is busy or does
        // not answer fails it.
        m_primary->Conference(consultation, true);
        info = std::dynamic_pointer_cast<ITCallInfo>(consultation);
        if (!info)
            throw TapiError(E_NOINTERFACE, QStringLiteral("Unexpected Error: Could not retrieve CallInfo!"));
    } catch (const TapiError &error) {
        // The state is read before Disconnect, because after disconnecting every failed call would
        // look ended by the far end.
        const bool refused = endedByFarEnd(consultation);
        try {
            // The half-made consultation call is dropped in every failure; a failure to disconnect
            // it is ignored.
            consultation->Disconnect(DC_NORMAL);
        } catch (const TapiError &) {
        }
        // Example: a busy number leaves the call CS_DISCONNECTED, so the fixed rejection text is
        // shown instead of the provider's error message.
        showError(refused || error.message().isEmpty()
                      ? QStringLiteral("Conference-In telephone number was rejected by Telephone Service Provider")
                      : error.message(),
                  ConferenceErrorCaption);
        return;
    }

    // Only a party that got through Conference is recorded; its ID becomes the combo item's user
    // data, linking the item to the collection entry.
    TLxTapiCall *party = m_calls->Add();
    party->SetCallInfo(info);
    party->SetCallControl(consultation);
    party->DialedNumber = number;
    m_consulting->addItem(m_host->Telephony()->PhoneStateIcon(DialedImage), number, party->ID());
    const int index = m_consulting->count() - 1;
    m_consulting->setItemData(index, DialedImage, ImageRole);
    // When the box was empty, addItem already made the new item current, so setCurrentIndex emits
    // nothing and the explicit UpdateButtons is what refreshes the buttons.
    m_consulting->setCurrentIndex(index);
    UpdateButtons();
    m_conferenceIn->clear();
}

void TfrmLxEstConf::Join()
{
    const TLxTapiCall *party = SelectedCall();
    if (!party)
        return;
    // The row is captured before Finish so the joined picture goes on the party that was joined.
    const int index = m_consulting->currentIndex();
    try {
        // On failure the item keeps its dialed picture and the buttons stay as they were.
        party->GetBasicCallControl()->Finish(FM_ASCONFERENCE);
    } catch (const TapiError &error) {
        showError(error.message());
        return;
    }
    m_join->setEnabled(false);
    m_consulting->setItemIcon(index, m_host->Telephony()->PhoneStateIcon(JoinedImage));
    m_consulting->setItemData(index, JoinedImage, ImageRole);
    // Now marked joined, the party has Join and Hangup disabled, and Remove enabled only if the
    // call offers removal from the conference.
    UpdateButtons();
}

void TfrmLxEstConf::Remove()
{
    EndParty([](ITBasicCallControl &control) { control.RemoveFromConference(); });
}

void TfrmLxEstConf::Hangup()
{
    EndParty([](ITBasicCallControl &control) { control.Disconnect(DC_NORMAL); });
}

// The ID and handles are taken up front, so the catch block and Forget work from them rather than
// from the collection entry, which Forget deletes.
void TfrmLxEstConf::EndParty(const std::function<void(ITBasicCallControl &)> &end)
{
    const TLxTapiCall *party = SelectedCall();
    if (!party)
        return;
    const int callId = party->ID();
    const auto control = party->GetBasicCallControl();
    const auto info = party->CallInfo();
    try {
        end(*control);
    } catch (const TapiError &error) {
        // A party that has hung up meanwhile is of no more use here.
        if (!ConsultationCalls::isLive(info))
            Forget(callId);
        showError(error.message());
        return;
    }
    // On success the party leaves both the box and the collection.
    Forget(callId);
}

void TfrmLxEstConf::Forget(int callId)
{
    // findData gives -1 when no item carries the ID, and the collection lookup likewise passes
    // over a party already forgotten.
    const int index = m_consulting->findData(callId, CallIdRole);
    if (index >= 0)
        m_consulting->removeItem(index);
    if (const TLxTapiCall *party = m_calls->FindItemID(callId))
        m_calls->Delete(party->Index());
    // Removing the current item moves the selection and triggers UpdateButtons by itself; this
    // call covers removals that leave the current index unchanged.
    UpdateButtons();
}

TLxTapiCall *TfrmLxEstConf::SelectedCall() const
{
    // The index is -1 when the box is empty; an item whose ID is no longer in the collection also
    // yields nullptr.
    const int index = m_consulting->currentIndex();
    if (index < 0)
        return nullptr;
    return m_calls->FindItemID(m_consulting->itemData(index, CallIdRole).toInt());
}

void TfrmLxEstConf::UpdateButtons()
{
    // Setting the index emits currentIndexChanged, which re-enters UpdateButtons with a valid
    // selection, so this pass stops here.
    if (m_consulting->currentIndex() < 0 && m_consulting->count() > 0) {
        m_consulting->setCurrentIndex(0);   // comes back here
        return;
    }
    const TLxTapiCall *party = SelectedCall();
    if (!party) {
        m_join->setEnabled(false);
        m_remove->setEnabled(false);
        m_hangup->setEnabled(false);
        return;
    }
    // A party that is not connected (it has hung up, or is on hold) keeps
    // the buttons as they were.
    if (CallFeatures::state(*party) != CS_CONNECTED)
        return;
    // Example: a freshly dialed party has DialedImage, so Join and Hangup are on and Remove off.
    // After Join it has JoinedImage, so Join and Hangup go off, and Remove comes on only if the
    // features include LINECALLFEATURE_REMOVEFROMCONF. Unknown features count as none.
    const bool joined = m_consulting->currentData(ImageRole).toInt() == JoinedImage;
    m_join->setEnabled(!joined);
    m_hangup->setEnabled(!joined);
    m_remove->setEnabled(joined && (CallFeatures::features(*party).value_or(0) & LINECALLFEATURE_REMOVEFROMCONF));
}

void TfrmLxEstConf::reject()
{
    // The question appears only when parties are listed; any answer but Yes keeps the dialog open.
    if (m_consulting->count() > 0
        && showMessage(windowTitle(),
                       QStringLiteral("WARNING: Closing this window may disconnect you from some/all calls "
                                      "established in it.\n\nAre you sure you want to close this window right now?"),
                       MessagePresenter::Icon::Warning, MessagePresenter::Buttons::YesNo)
               != MessagePresenter::Answer::Yes)
        return;
    // Each remaining party, joined or not, goes to the host with its info, control and dialed
    // number.
    for (const auto &party : *m_calls)
        ConsultationCalls::handOver(m_host, party->CallInfo(), party->GetBasicCallControl(), party->DialedNumber);
    // Emptying both first leaves nothing for a later close to hand over again; QDialog::reject
    // then emits finished, which schedules deletion.
    m_calls->Clear();
    m_consulting->clear();
    QDialog::reject();
}
