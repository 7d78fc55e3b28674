#pragma once

#include <QDialog>

class ILxCallDialogHost;
class QLineEdit;

// "Call Account Code Entry": attaches an account code to a call. It shows
// the call's remote number and name and takes a code of at most 16
// characters (see AccountCodeValidator). OK hands the code to the host's
// account-code completion and closes; Cancel closes. It stays on top and
// deletes itself once closed.
class TfrmLxCallAcctCode : public QDialog
{
    Q_OBJECT

public:
    // Shows the dialog modelessly, centred on host's window, for the call
    // with that id; number and name are shown in upper case. The call may
    // have ended, or end while the dialog is open: the dialog keeps only
    // the id, and the completion decides where the code goes. Answers the
    // dialog, which deletes itself when closed: hold it in a QPointer.
    static TfrmLxCallAcctCode *Open(ILxCallDialogHost *host, int callId, const QString &remoteNumber,
                                    const QString &remoteName);

    int CallId() const { return m_callId; }

    void accept() override;

private:
    TfrmLxCallAcctCode(ILxCallDialogHost *host, QWidget *parent);

    ILxCallDialogHost *m_host;
    int m_callId = -1;
    QLineEdit *m_remoteNumber;
    QLineEdit *m_remoteName;
    QLineEdit *m_accountCode;
};
