/*
 * Wraps an optional ITAddressTranslation as a DialingAddress; the lambda holds its own shared_ptr,
 * so the translation lives as long as the function does.
 */
#include "TapiDialingAddress.h"

#include "ITAddress.h"

namespace Dialing {

DialingAddress dialingAddressFor(std::shared_ptr<ITAddressTranslation> translation, bool internal)
{
    DialingAddress address;
    address.internal = internal;
    if (translation) {
        address.translateAddress = [translation](const QString &canonical, quint32 card, quint32 options) {
            return translation->TranslateAddress(canonical, qint32(card), qint32(options))->get_DialableString();
        };
    }
    return address;
}

} // namespace Dialing
