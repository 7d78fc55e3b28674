#include "AddressTranslator.h"

#include "CountryList.h"
#include "LocationDirectory.h"

namespace Locations {

LocationError::LocationError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

DialingRules AddressTranslator::rulesFor(std::optional<quint32> locationId)
{
    const quint32 id = locationId.value_or(LocationDirectory::currentId());
    const auto location = LocationDirectory::location(id);
    if (!location)
        throw LocationError(QStringLiteral("The dialing location %1 does not exist.").arg(id));
    const auto country = CountryList::find(location->countryId);
    if (!country)
        throw LocationError(QStringLiteral("The country %1 of the dialing location \"%2\" is unknown.")
                                .arg(location->countryId)
                                .arg(location->name));
    return DialingRules(*location, *country);
}

TranslatedAddress AddressTranslator::translate(const QString &canonical, quint32 options,
                                               std::optional<quint32> locationId)
{
    return rulesFor(locationId).translate(canonical, options);
}

} // namespace Locations
