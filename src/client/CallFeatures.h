#pragma once

#include <QtGlobal>

#include <optional>

class TLxTapiCall;

// What a call on the list can do now, as the call actions and the call
// hot keys judge it: the call features of its address and its state.
namespace CallFeatures {

// The address's call features (a LINECALLFEATURE_ set); empty when the
// call has no address or its capabilities cannot be read.
std::optional<quint32> features(const TLxTapiCall &call);
// The call's state as the telephony service reports it; empty when it
// cannot be read.
std::optional<int> state(const TLxTapiCall &call);

// Whether the features contain every bit of at least one of the masks and
// the state is one of states.
bool allows(const TLxTapiCall &call, std::initializer_list<quint32> masks, std::initializer_list<int> states);

} // namespace CallFeatures
