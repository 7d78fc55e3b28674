#pragma once

#include "NumberTranslator.h"

#include <memory>

class ITAddressTranslation;

namespace Dialing {

// The DialingAddress of a telephony address: its translation (none when
// `translation` is null, that is when the address does not offer
// ITAddressTranslation) and its internal flag. The translation answers the
// DialableString of TranslateAddress and passes its TapiError on.
//
//   dialingAddressFor(std::dynamic_pointer_cast<ITAddressTranslation>(address), internal)
DialingAddress dialingAddressFor(std::shared_ptr<ITAddressTranslation> translation, bool internal);

} // namespace Dialing
