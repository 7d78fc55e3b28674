#pragma once

#include <QString>

#include <stdexcept>

// The result codes of failed telephony operations, with the values
// telephony software has always used for them.
inline constexpr quint32 E_NOTIMPL = 0x80004001;
inline constexpr quint32 E_NOINTERFACE = 0x80004002;
inline constexpr quint32 E_POINTER = 0x80004003;
inline constexpr quint32 E_FAIL = 0x80004005;
inline constexpr quint32 E_UNEXPECTED = 0x8000FFFF;
inline constexpr quint32 E_INVALIDARG = 0x80070057;

inline constexpr quint32 TAPI_E_NOITEMS = 0x80040002;
inline constexpr quint32 TAPI_E_NOTSUPPORTED = 0x80040003;
inline constexpr quint32 TAPI_E_INVALIDMEDIATYPE = 0x80040004;
inline constexpr quint32 TAPI_E_OPERATIONFAILED = 0x80040005;
inline constexpr quint32 TAPI_E_CALLUNAVAIL = 0x80040007;
inline constexpr quint32 TAPI_E_CONFERENCEFULL = 0x80040009;
inline constexpr quint32 TAPI_E_INUSE = 0x8004000B;
inline constexpr quint32 TAPI_E_INVALADDRESS = 0x8004000C;
inline constexpr quint32 TAPI_E_INVALADDRESSSTATE = 0x8004000D;
inline constexpr quint32 TAPI_E_INVALCALLPRIVILEGE = 0x8004000F;
inline constexpr quint32 TAPI_E_INVALCALLSTATE = 0x80040010;
inline constexpr quint32 TAPI_E_INVALCARD = 0x80040011;
inline constexpr quint32 TAPI_E_INVALDIGITS = 0x80040016;
inline constexpr quint32 TAPI_E_INVALPARKID = 0x8004001A;
inline constexpr quint32 TAPI_E_INVALMODE = 0x8004001F;
inline constexpr quint32 TAPI_E_NOCONFERENCE = 0x80040020;
inline constexpr quint32 TAPI_E_NOTREGISTERED = 0x80040024;
inline constexpr quint32 TAPI_E_TARGETNOTFOUND = 0x80040026;
inline constexpr quint32 TAPI_E_TARGETSELF = 0x80040027;

// A failed telephony operation: the result code the caller may test, and
// what() the text a user can be shown.
class TapiError : public std::runtime_error
{
public:
    TapiError(quint32 code, const QString &message);

    quint32 code() const noexcept { return m_code; }
    QString message() const { return QString::fromUtf8(what()); }

    // The standard text for a code, for errors raised without a text of their own.
    static QString textFor(quint32 code);

    // Throws TapiError(code, textFor(code)).
    [[noreturn]] static void raise(quint32 code);

private:
    quint32 m_code;
};
