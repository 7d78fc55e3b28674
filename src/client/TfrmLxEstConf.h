#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class ILxCallDialogHost;
class ITAddress;
class ITBasicCallControl;
class QComboBox;
class QLineEdit;
class QPushButton;
class TLxTapiCall;
class TLxTapiCalls;

// "Manage a Conference Call": dials further parties from a call, joins
// them into a conference with it, removes them or hangs them up.
//
// The parties are kept in the dialog's own call collection, not on the
// main call list; the "Consulting Call:" box shows each with the picture
// of a connected call while it is only dialed and that of an offered call
// once joined. The dialog works on the primary call's address and call
// control, never on its list item, which a telephony event may delete at
// any time. When it closes, every party still under way is handed to the
// host's call list.
class TfrmLxEstConf : public QDialog
{
    Q_OBJECT

public:
    static constexpr int HelpContext = 645;
    // The pictures of the "Consulting Call:" items (phone-state pictures).
    static constexpr int DialedImage = 2;
    static constexpr int JoinedImage = 4;

    // Shows the dialog modelessly, centred on host's window, for the call
    // with that id on host's call list, and answers it; nullptr when it
    // cannot open (no such call, or its address cannot be read). The
    // dialog deletes itself once closed: hold it in a QPointer.
    static TfrmLxEstConf *Open(ILxCallDialogHost *host, int callId);

    ~TfrmLxEstConf() override;

    // Closing with parties listed asks first; only "Yes" closes.
    void reject() override;

private:
    TfrmLxEstConf(ILxCallDialogHost *host, std::shared_ptr<ITAddress> address,
                  std::shared_ptr<ITBasicCallControl> primary, const QString &remoteNumber);

    void Dial();
    void Join();
    void Remove();
    void Hangup();
    // The button states for the selected party; selects the first party
    // when there are parties but none is selected.
    void UpdateButtons();
    TLxTapiCall *SelectedCall() const;
    // Takes the party off the box and out of the dialog's collection.
    // Removes or hangs up the selected party and takes it off the list; a
    // failure is shown, and a party that has ended goes from the list too.
    void EndParty(const std::function<void(ITBasicCallControl &)> &end);
    void Forget(int callId);

    ILxCallDialogHost *m_host;
    std::shared_ptr<ITAddress> m_address;
    std::shared_ptr<ITBasicCallControl> m_primary;
    std::unique_ptr<TLxTapiCalls> m_calls;

    QLineEdit *m_primaryCall;
    QLineEdit *m_conferenceIn;
    QPushButton *m_dial;
    QComboBox *m_consulting;
    QPushButton *m_join;
    QPushButton *m_remove;
    QPushButton *m_hangup;
};
