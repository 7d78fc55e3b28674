#pragma once

#include <QObject>
#include <QPointer>

class ILxCallDialogHost;
class QAction;
class QWidget;
class TLxCallList;
class TLxTapiCall;
class TLxTelephone;

// The six actions on the current call: Answer, Conference, Disconnect,
// Hold (Unhold), Park and Transfer. Each is enabled exactly when there is
// a current call whose line's call features allow it in the call's state;
// the rule is evaluated when the current call or its state changes and
// when a menu showing the actions opens, never on a timer.
class TLxCallActions : public QObject
{
    Q_OBJECT

public:
    TLxCallActions(TLxCallList *calls, TLxTelephone *telephone, ILxCallDialogHost *host, QObject *parent = nullptr);

    QAction *Answer() const { return m_answer; }
    QAction *Conference() const { return m_conference; }
    QAction *Disconnect() const { return m_disconnect; }
    QAction *Hold() const { return m_hold; }
    QAction *Park() const { return m_park; }
    QAction *Transfer() const { return m_transfer; }
    QList<QAction *> All() const { return {m_answer, m_conference, m_disconnect, m_hold, m_park, m_transfer}; }

    // Re-evaluates every action for the current call. With giveFocus, an
    // open conference dialog is brought to the front (the user reached for
    // the actions while it is open).
    void Update(bool giveFocus = false);

    // The open "Manage a Conference Call" dialog, or nullptr.
    QWidget *ConferenceDialog() const { return m_conferenceDialog; }

    // Each action's work, for the current call.
    void AnswerCall();
    void ToggleHold();
    void ParkCall();
    void TransferCall();
    void ConferenceCall();

private:
    // The checks before a park or a transfer: a current call, readable
    // line features containing feature, a state among states. A failed
    // check is shown in an "Error" box.
    static bool Check(const TLxTapiCall *call, quint32 feature, const QString &featureRefusal,
                      std::initializer_list<int> states, const QString &stateRefusal);
    QAction *makeAction(const char *name, const QString &caption, void (TLxCallActions::*run)());

    TLxCallList *m_calls;
    TLxTelephone *m_telephone;
    ILxCallDialogHost *m_host;
    QAction *m_answer;
    QAction *m_conference;
    QAction *m_disconnect;
    QAction *m_hold;
    QAction *m_park;
    QAction *m_transfer;
    QPointer<QWidget> m_conferenceDialog;
};
