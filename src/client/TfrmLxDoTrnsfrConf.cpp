/*
 * Implements the Call Transfer dialog as a small state machine around one optional consultation
 * call. Execute reads the call's address and basic call control from the call list, then runs the
 * dialog modally on shared pointers to those interfaces. Dial either blind-transfers the primary
 * call and accepts, or places a consultation call and enables Transfer and Disconnect.
 * CompleteTransfer finishes the consultation as a transfer, and DisconnectConsultation drops it. A
 * non-null m_consultation means a consultation is under way, and done() hands any such call to the
 * host before closing.
 */
#include "TfrmLxDoTrnsfrConf.h"

#include "CallFeatures.h"
#include "ConsultationCalls.h"
#include "ILxCallDialogHost.h"
#include "ITAddress.h"
#include "ITCallInfo.h"
#include "MessagePresenter.h"
#include "TLxCallList.h"
#include "TLxTapiCalls.h"
#include "TapiError.h"
#include "TdmQelHelpRouter.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmLxDoTrnsfrConf::TfrmLxDoTrnsfrConf(ILxCallDialogHost *host, std::shared_ptr<ITAddress> address,
                                       std::shared_ptr<ITBasicCallControl> primary, const QString &remoteNumber,
                                       bool blindAllowed)
    : QDialog(host->DialogParent())
    , m_host(host)
    , m_address(std::move(address))
    , m_primary(std::move(primary))
    , m_primaryCall(new QLineEdit(remoteNumber))
    , m_blindTransfer(new QCheckBox(QStringLiteral("Blind Transfer")))
    , m_transferTo(new QLineEdit)
    , m_dial(new QPushButton(QStringLiteral("&Dial")))
    , m_transfer(new QPushButton(QStringLiteral("&Transfer")))
    , m_disconnect(new QPushButton(QStringLiteral("&Disconnect")))
{
    setObjectName(QStringLiteral("frmLxDoTrnsfrConf"));
    setWindowTitle(QStringLiteral("Call Transfer"));

    m_primaryCall->setObjectName(QStringLiteral("edtPrimaryCall"));
    m_primaryCall->setReadOnly(true);
    m_blindTransfer->setObjectName(QStringLiteral("chkBlindTransfer"));
    // Without the blind-transfer feature the box stays unchecked and disabled, so Dial always
    // consults.
    m_blindTransfer->setEnabled(blindAllowed);
    m_transferTo->setObjectName(QStringLiteral("edtTransferTo"));
    m_transferTo->setMinimumWidth(180);
    m_dial->setObjectName(QStringLiteral("btnDial"));
    m_dial->setDefault(true);
    m_transfer->setObjectName(QStringLiteral("btnTransfer"));
    // Transfer and Disconnect need a consultation; Dial enables them and ResetConsultation
    // disables them again.
    m_transfer->setEnabled(false);
    m_disconnect->setObjectName(QStringLiteral("btnDisconnect"));
    m_disconnect->setEnabled(false);
    auto *close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("btnClose"));
    // Close is not auto-default, so pressing Enter in the number field triggers Dial.
    close->setAutoDefault(false);

    auto *group = new QGroupBox;
    auto *grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("Primary Call:")), 0, 0);
    grid->addWidget(m_primaryCall, 0, 1);
    grid->addWidget(m_blindTransfer, 1, 1);
    auto *transferToLabel = new QLabel(QStringLiteral("Transfer To:"));
    transferToLabel->setBuddy(m_transferTo);
    grid->addWidget(transferToLabel, 2, 0);
    grid->addWidget(m_transferTo, 2, 1);
    grid->addWidget(m_dial, 2, 2);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_transfer);
    buttons->addWidget(m_disconnect);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_dial, &QPushButton::clicked, this, &TfrmLxDoTrnsfrConf::Dial);
    connect(m_transfer, &QPushButton::clicked, this, &TfrmLxDoTrnsfrConf::CompleteTransfer);
    connect(m_disconnect, &QPushButton::clicked, this, &TfrmLxDoTrnsfrConf::DisconnectConsultation);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    TdmQelHelpRouter::installHelpKey(this, m_host->HelpRouter(), HelpContext);
    m_transferTo->setFocus();
}

int TfrmLxDoTrnsfrConf::Execute(ILxCallDialogHost *host, int callId)
{
    const TLxTapiCall *call = host->CallList()->Calls()->FindItemID(callId);
    // Without a list item or call info the dialog is not shown.
    if (!call || !call->CallInfo())
        return Rejected;
    std::shared_ptr<ITAddress> address;
    // A failing address read leaves address null, which ends in Rejected below.
    try {
        address = call->CallInfo()->get_Address();
    } catch (const TapiError &) {
    }
    std::shared_ptr<ITBasicCallControl> control = call->GetBasicCallControl();
    if (!address || !control)
        return Rejected;
    // Unknown features count as none, which disables blind transfer.
    const bool blindAllowed = (CallFeatures::features(*call).value_or(0) & LINECALLFEATURE_BLINDTRANSFER) != 0;
    // From here on only the call's own interfaces are used: the list item
    // may go while the dialog runs.
    TfrmLxDoTrnsfrConf dialog(host, std::move(address), std::move(control), call->RemoteNumber(), blindAllowed);
    return dialog.exec();
}

void TfrmLxDoTrnsfrConf::Dial()
{
    const QString number = m_transferTo->text().trimmed();
    // While a consultation is up Dial does nothing, so at most one consultation exists at a time.
    if (number.isEmpty() || m_consultation)
        return;
    if (m_blindTransfer->isChecked()) {
        try {
            // A failed blind transfer keeps the dialog open for another try.
            m_primary->BlindTransfer(number);
        } catch (const TapiError &error) {
            showError(error.message());
            return;
        }
        accept();
        return;
    }

    std::shared_ptr<ITBasicCallControl> consultation;
    try {
        consultation = m_address->CreateCall(number, LINEADDRESSTYPE_PHONENUMBER, TAPIMEDIATYPE_AUDIO);
        // The false argument asks for an asynchronous transfer setup; if either call throws,
        // nothing is stored.
        m_primary->Transfer(consultation, false);
    } catch (const TapiError &error) {
        // Not dialed: there is nothing to hang up.
        showError(error.message());
        return;
    }
    const auto info = std::dynamic_pointer_cast<ITCallInfo>(consultation);
    // Without call info the consultation cannot be tracked, so the code tries to hang it up,
    // ignoring errors, and forgets it.
    if (!info) {
        try {
            consultation->Disconnect(DC_NORMAL);
        } catch (const TapiError &) {
        }
        showError(QStringLiteral("Unexpected Error: Could not retrieve CallInfo!"));
        return;
    }
    // From here the number field stays locked until ResetConsultation.
    m_consultation = consultation;
    m_consultationInfo = info;
    m_consultationNumber = number;
    m_transferTo->setEnabled(false);
    m_transfer->setEnabled(true);
    m_disconnect->setEnabled(true);
}

void TfrmLxDoTrnsfrConf::CompleteTransfer()
{
    if (!m_consultation)
        return;
    try {
        // FM_ASTRANSFER completes the transfer between the primary call and the consultation call.
        m_consultation->Finish(FM_ASTRANSFER);
    } catch (const TapiError &error) {
        // The consulted party is busy, has hung up, or the primary call
        // is gone: the consultation is over either way.
        const auto consultation = m_consultation;
        const auto info = m_consultationInfo;
        const QString number = m_consultationNumber;
        // The members were copied first because ResetConsultation clears them;
        // ConsultationCalls::drop receives the copies.
        ResetConsultation();
        ConsultationCalls::drop(m_host, info, consultation, number);
        showError(error.message());
        return;
    }
    // Clearing the members without a hand-over keeps done() from passing the transferred call to
    // the host.
    m_consultation.reset();
    m_consultationInfo.reset();
    accept();
}

void TfrmLxDoTrnsfrConf::DisconnectConsultation()
{
    if (!m_consultation)
        return;
    const auto consultation = m_consultation;
    const auto info = m_consultationInfo;
    const QString number = m_consultationNumber;
    // Resetting before the hang-up readies the dialog for another number whether or not the
    // hang-up succeeds.
    ResetConsultation();
    try {
        consultation->Disconnect(DC_NORMAL);
    } catch (const TapiError &error) {
        showError(error.message());
        // A call that could not be hung up here stays reachable.
        ConsultationCalls::handOver(m_host, info, consultation, number);
    }
}

void TfrmLxDoTrnsfrConf::ResetConsultation()
{
    m_consultation.reset();
    m_consultationInfo.reset();
    m_consultationNumber.clear();
    m_transferTo->clear();
    m_transferTo->setEnabled(true);
    m_transfer->setEnabled(false);
    m_disconnect->setEnabled(false);
    m_transferTo->setFocus();
}

void TfrmLxDoTrnsfrConf::done(int result)
{
    if (m_consultation) {
        // Whatever the result, a consultation still held goes to the host's call list; clearing
        // the members afterwards leaves the dialog holding no call.
        ConsultationCalls::handOver(m_host, m_consultationInfo, m_consultation, m_consultationNumber);
        m_consultation.reset();
        m_consultationInfo.reset();
    }
    QDialog::done(result);
}
