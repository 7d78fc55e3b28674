#pragma once

#include <QList>
#include <QObject>

#include <functional>

class TdmQelConfigCnt;
class TLxCallList;
class TLxDialSelection;
class TLxHotkeyEngine;
class TLxTelephone;

// The four system-wide call hot keys: "Call Answer" answers the one ringing
// call that can be answered, "Call Dial" dials the soft phone's number,
// "Call Dial Selected Text" dials the text selected in the foreground
// application, "Call Disconnect" hangs up the one connected call that can
// be. With more than one candidate, answer and hang-up do nothing. The key
// texts are read from the settings each time the keys are registered; the
// engine is the process's, shared with the call-pop macros.
class TLxCallHotkeys : public QObject
{
    Q_OBJECT

public:
    // phoneNumber answers the soft phone's number box text.
    TLxCallHotkeys(TLxHotkeyEngine *engine, TdmQelConfigCnt *settings, TLxCallList *calls, TLxTelephone *telephone,
                   TLxDialSelection *dialSelection, std::function<QString()> phoneNumber, QObject *parent = nullptr);
    // Releases the keys.
    ~TLxCallHotkeys() override;

    // Releases the keys registered before and registers them anew.
    void Register();

    void Answer();
    void Dial();
    void DialSelected();
    void Disconnect();

private:
    void Release();

    TLxHotkeyEngine *m_engine;
    TdmQelConfigCnt *m_settings;
    TLxCallList *m_calls;
    TLxTelephone *m_telephone;
    TLxDialSelection *m_dialSelection;
    std::function<QString()> m_phoneNumber;
    QList<int> m_registered;
};
