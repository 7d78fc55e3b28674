#pragma once

#include <QString>

namespace Dialing {

// The current dialing location of the machine hive, read at every call so
// a change made elsewhere applies at once. None of these fail: a missing
// key, a missing value or a value of another type gives the default. A
// string value is taken as it stands, a DWORD as its decimal text.

// Locations\CurrentID, or 0.
quint32 GetCurrentLocationId();

QString DefaultAreaCode();        // AreaCode, "800" by default
QString OutsideAccess();          // OutsideAccess, "" by default
QString LongDistanceAccess();     // LongDistanceAccess, "" by default
QString DisableCallWaiting();     // DisableCallWaiting, "" by default

// The calling code of the current location's country (Country List\<Country>
// \CountryCode), "1" when either cannot be read.
QString DefaultCountryCode();

} // namespace Dialing
