#pragma once

#include <QList>
#include <QString>

class TLxTapiAddress;

// A line the main window monitors, as lists show it: the trimmed dialable
// address (the address name when that is empty) and the address.
struct TLxAddressEntry
{
    QString text;
    TLxTapiAddress *address = nullptr;
};
using TLxAddressList = QList<TLxAddressEntry>;

// What the soft phone, automation and the call history need of the main
// window's telephone: the line to call from, the number to dial next and
// the dial options, and message waiting.
class ILxTelephone
{
public:
    virtual ~ILxTelephone() = default;

    // -1 when no line is monitored. Values outside -1 .. count - 1 are ignored.
    virtual int GetCurrentAddressIndex() const = 0;
    virtual void SetCurrentAddressIndex(int index) = 0;
    // Setting filters the text to the characters a dial string may hold.
    virtual QString GetDialNumber() const = 0;
    virtual void SetDialNumber(const QString &text) = 0;
    virtual bool GetCancelCallWaiting() const = 0;
    virtual void SetCancelCallWaiting(bool on) = 0;
    virtual bool GetForceLocal() const = 0;
    virtual void SetForceLocal(bool on) = 0;
    virtual bool GetForceLongDistance() const = 0;
    virtual void SetForceLongDistance(bool on) = 0;
    virtual bool GetForceExternal() const = 0;
    virtual void SetForceExternal(bool on) = 0;
    virtual bool GetMessageWaiting() const = 0;
    virtual const TLxAddressList &GetAddressList() const = 0;
    // nullptr while the index is -1.
    virtual TLxTapiAddress *GetCurrentAddress() const = 0;
    virtual void ClearDialNumber() = 0;

    // Places a call to the dial number on the current line; true when a
    // call was placed. Failures are shown ("Dialing Error"); the number and
    // the dial options stay set unless the call was placed.
    virtual bool Dial() = 0;
    // SetDialNumber(text), then Dial().
    virtual bool DialText(const QString &text) = 0;
    // Sends one touch tone ("0"-"9", "*", "#") on the current call when it
    // is connected and its line generates DTMF; false otherwise, silently.
    virtual bool SendDigit(QChar digit) = 0;
    // Hangs up the current call; false when nothing was asked of the line.
    virtual bool DisconnectSelected() = 0;
    // Picks the call parked at the (filtered) text up on the current line;
    // failures are shown ("Unpark Error").
    virtual bool Unpark(const QString &parkedAt) = 0;
};
