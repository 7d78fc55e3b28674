#pragma once

#include <QDialog>

#include <memory>

class ILxCallDialogHost;
class ITAddress;
class ITBasicCallControl;
class ITCallInfo;
class QCheckBox;
class QLineEdit;
class QPushButton;

// "Call Transfer": transfers a call blind, or consults another party first
// and then completes the transfer or abandons the consultation.
//
// The dialog works on the call's address and call control, never on the
// call's list item, which a telephony event may delete at any time. A
// consultation call it placed and did not transfer is handed to the host's
// call list when it is abandoned and cannot be hung up, and when the
// dialog closes while it is still under way.
class TfrmLxDoTrnsfrConf : public QDialog
{
    Q_OBJECT

public:
    static constexpr int HelpContext = 655;

    // Runs the dialog modally, centred on host's window, for the call with
    // that id on host's call list. Answers Accepted once the call was
    // transferred (blind, or a consultation completed) and Rejected when
    // the dialog was closed without, or could not open: no such call, or
    // its address cannot be read. The call may end while the dialog runs;
    // its buttons then report the service's errors.
    static int Execute(ILxCallDialogHost *host, int callId);

    void done(int result) override;

private:
    TfrmLxDoTrnsfrConf(ILxCallDialogHost *host, std::shared_ptr<ITAddress> address,
                       std::shared_ptr<ITBasicCallControl> primary, const QString &remoteNumber, bool blindAllowed);

    void Dial();
    void CompleteTransfer();
    void DisconnectConsultation();
    // Forgets the consultation call and makes the dialog ready for
    // another number.
    void ResetConsultation();

    ILxCallDialogHost *m_host;
    std::shared_ptr<ITAddress> m_address;
    std::shared_ptr<ITBasicCallControl> m_primary;
    std::shared_ptr<ITBasicCallControl> m_consultation;
    std::shared_ptr<ITCallInfo> m_consultationInfo;
    QString m_consultationNumber;

    QLineEdit *m_primaryCall;
    QCheckBox *m_blindTransfer;
    QLineEdit *m_transferTo;
    QPushButton *m_dial;
    QPushButton *m_transfer;
    QPushButton *m_disconnect;
};
