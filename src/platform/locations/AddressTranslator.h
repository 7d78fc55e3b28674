#pragma once

#include "DialingRules.h"

#include <optional>
#include <stdexcept>

namespace Locations {

// A translation that has no location to work from. what() is the text
// shown to the user.
class LocationError : public std::runtime_error
{
public:
    explicit LocationError(const QString &message);
};

// The telephony service's address translation: the dialing rules of a
// location of the machine hive applied to a canonical number.
class AddressTranslator
{
public:
    // The rules of the given location, or of the current one. Throws
    // LocationError when the location does not exist or its country is
    // in neither the hive's country list nor the built-in one.
    static DialingRules rulesFor(std::optional<quint32> locationId = std::nullopt);

    // rulesFor(locationId).translate(canonical, options).
    static TranslatedAddress translate(const QString &canonical, quint32 options = 0,
                                       std::optional<quint32> locationId = std::nullopt);
};

} // namespace Locations
