/*
 * Implements TapiError, which keeps a result code beside the std::runtime_error text. raise pairs
 * a code with its standard text from textFor, so even an error raised from a bare code carries
 * text a user can be shown.
 */
#include "TapiError.h"

// The text is stored as std::string through toStdString, which encodes UTF-8; message() decodes it
// again with fromUtf8, so non-ASCII text comes back unchanged.
TapiError::TapiError(quint32 code, const QString &message)
    : std::runtime_error(message.toStdString())
    , m_code(code)
{
}

// Codes with no case of their own, such as E_FAIL and TAPI_E_OPERATIONFAILED, get the default
// text. Errors of those codes that need more detail are built with the constructor and a message
// of their own.
QString TapiError::textFor(quint32 code)
{
    switch (code) {
    case E_NOTIMPL:
        return QStringLiteral("The operation is not implemented.");
    case E_NOINTERFACE:
        return QStringLiteral("The object does not offer the requested interface.");
    case E_POINTER:
        return QStringLiteral("A required object was not given.");
    case E_UNEXPECTED:
        return QStringLiteral("The telephony service is not initialized.");
    case E_INVALIDARG:
        return QStringLiteral("An argument is not valid.");
    case TAPI_E_NOITEMS:
        return QStringLiteral("No items exist that match the request.");
    case TAPI_E_NOTSUPPORTED:
        return QStringLiteral("The operation is not supported by this address.");
    case TAPI_E_INVALIDMEDIATYPE:
        return QStringLiteral("The media type is not supported by this address.");
    case TAPI_E_CALLUNAVAIL:
        return QStringLiteral("No call appearance is available.");
    case TAPI_E_CONFERENCEFULL:
        return QStringLiteral("The conference is full.");
    case TAPI_E_INUSE:
        return QStringLiteral("The call is already in use.");
    case TAPI_E_INVALADDRESS:
        return QStringLiteral("Invalid destination address.");
    case TAPI_E_INVALADDRESSSTATE:
        return QStringLiteral("The address is out of service.");
    case TAPI_E_INVALCALLPRIVILEGE:
        return QStringLiteral("The application does not own this call.");
    case TAPI_E_INVALCALLSTATE:
        return QStringLiteral("The call is not in a state that allows this operation.");
    case TAPI_E_INVALCARD:
        return QStringLiteral("The calling card is not valid.");
    case TAPI_E_INVALDIGITS:
        return QStringLiteral("The digits are not valid.");
    case TAPI_E_INVALPARKID:
        return QStringLiteral("No call is parked at this park address.");
    case TAPI_E_INVALMODE:
        return QStringLiteral("The mode is not supported by this address.");
    case TAPI_E_NOCONFERENCE:
        return QStringLiteral("The call is not part of a conference.");
    case TAPI_E_NOTREGISTERED:
        return QStringLiteral("The registration does not exist.");
    case TAPI_E_TARGETNOTFOUND:
        return QStringLiteral("The call to complete the operation with was not found.");
    case TAPI_E_TARGETSELF:
        return QStringLiteral("A call cannot be its own consultation call.");
    default:
        return QStringLiteral("The telephony operation failed.");
    }
}

// Declared [[noreturn]], so callers use it as the whole body of an if with no return after it. For
// example, raise(TAPI_E_INVALCARD) throws with "The calling card is not valid."
void TapiError::raise(quint32 code)
{
    throw TapiError(code, textFor(code));
}
