#pragma once

#include "ILxTelephone.h"

#include <QObject>

class TdmQelConfigCnt;
class TLxCallList;
class TLxTapiCall;
class TLxTapiDevice;

// The main window's telephone: the lines it monitors and the one calls are
// made from, the number to dial next with its four dial options, message
// waiting, and the operations that dial, send tones, hang up and unpark.
// The soft phone, the hot keys, automation and the call history all dial
// through it.
class TLxTelephone : public QObject, public ILxTelephone
{
    Q_OBJECT

public:
    TLxTelephone(TLxCallList *calls, TdmQelConfigCnt *settings, QObject *parent = nullptr);

    // The device's lines not marked hidden; the first becomes current.
    void LoadAddresses(TLxTapiDevice *device);
    void SetMessageWaiting(bool on);

    int GetCurrentAddressIndex() const override { return m_currentAddress; }
    void SetCurrentAddressIndex(int index) override;
    QString GetDialNumber() const override { return m_dialNumber; }
    void SetDialNumber(const QString &text) override;
    bool GetCancelCallWaiting() const override { return m_cancelCallWaiting; }
    void SetCancelCallWaiting(bool on) override;
    bool GetForceLocal() const override { return m_forceLocal; }
    void SetForceLocal(bool on) override;
    bool GetForceLongDistance() const override { return m_forceLongDistance; }
    void SetForceLongDistance(bool on) override;
    bool GetForceExternal() const override { return m_forceExternal; }
    void SetForceExternal(bool on) override;
    bool GetMessageWaiting() const override { return m_messageWaiting; }
    const TLxAddressList &GetAddressList() const override { return m_addresses; }
    TLxTapiAddress *GetCurrentAddress() const override;
    void ClearDialNumber() override;

    bool Dial() override;
    bool DialText(const QString &text) override;
    bool SendDigit(QChar digit) override;
    bool DisconnectSelected() override;
    // Hangs a call up: its own call control, else its call hub for a call
    // that was only reported. False when nothing was asked; failures are
    // silent.
    static bool Disconnect(const TLxTapiCall &call);
    bool Unpark(const QString &parkedAt) override;
    // Blind-transfers the current call when its line can and it is not
    // ringing; failures are silent.
    void BlindTransfer(const QString &destination);

Q_SIGNALS:
    // Any of the four dial options changed, by whoever: the soft phone
    // shows what the next dial will use.
    void dialOptionsChanged();
    void dialNumberChanged(const QString &number);
    void currentAddressChanged(int index);
    void messageWaitingChanged(bool on);

private:
    void SetOption(bool &option, bool on);

    TLxCallList *m_calls;
    TdmQelConfigCnt *m_settings;
    TLxAddressList m_addresses;
    int m_currentAddress = -1;
    QString m_dialNumber;
    bool m_cancelCallWaiting = false;
    bool m_forceLocal = false;
    bool m_forceLongDistance = false;
    bool m_forceExternal = false;
    bool m_messageWaiting = false;
};
