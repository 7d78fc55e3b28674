/*
 * Builds a small modeless dialog with two read-only fields and an account-code edit. When OK is
 * pressed, it passes the entered code and the stored call id to the host. Open creates and shows
 * the dialog. The dialog deletes itself after any close, so the pointer Open returns goes stale
 * once the dialog finishes.
 */
#include "TfrmLxCallAcctCode.h"

#include "AccountCodeValidator.h"
#include "ILxCallDialogHost.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmLxCallAcctCode::TfrmLxCallAcctCode(ILxCallDialogHost *host, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
    , m_host(host)
    , m_remoteNumber(new QLineEdit)
    , m_remoteName(new QLineEdit)
    , m_accountCode(new QLineEdit)
{
    setObjectName(QStringLiteral("frmLxCallAcctCode"));
    setWindowTitle(QStringLiteral("Call Account Code Entry"));
    // However it closes (OK, Cancel, Escape, the close box), it goes.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);

    m_remoteNumber->setObjectName(QStringLiteral("edtRemoteNumber"));
    m_remoteNumber->setReadOnly(true);
    m_remoteName->setObjectName(QStringLiteral("edtRemoteName"));
    m_remoteName->setReadOnly(true);
    m_accountCode->setObjectName(QStringLiteral("edtAccountCode"));
    // The edit caps the length at AccountCodeValidator::MaxLength and lets the validator refuse
    // keystrokes it does not allow.
    m_accountCode->setMaxLength(AccountCodeValidator::MaxLength);
    m_accountCode->setValidator(new AccountCodeValidator(m_accountCode));

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Remote Number:"), m_remoteNumber);
    fields->addRow(QStringLiteral("Remote Name:"), m_remoteName);
    fields->addRow(QStringLiteral("Account Code:"), m_accountCode);

    auto *buttons = new QDialogButtonBox;
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(buttons);
    // SetFixedSize pins the dialog to its layout's size hint, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_accountCode->setMinimumWidth(180);
    // Typing starts in the code field.
    m_accountCode->setFocus();
}

TfrmLxCallAcctCode *TfrmLxCallAcctCode::Open(ILxCallDialogHost *host, int callId, const QString &remoteNumber,
                                             const QString &remoteName)
{
    // The dialog is parented to the host's window, so it is also destroyed along with that window.
    auto *dialog = new TfrmLxCallAcctCode(host, host->DialogParent());
    dialog->m_callId = callId;
    dialog->m_remoteNumber->setText(remoteNumber.toUpper());
    dialog->m_remoteName->setText(remoteName.toUpper());
    dialog->show();
    return dialog;
}

void TfrmLxCallAcctCode::accept()
{
    // The host gets the code before the dialog closes, and only the id ties it to a call; an empty
    // code is passed on as well.
    m_host->CompleteAccountCode(m_callId, m_accountCode->text());
    QDialog::accept();
}
