#pragma once

// The hive store: the per-user and machine registry hives of the client and
// its telephony service.
#include "Hive.h"
#include "RegistryError.h"
#include "RegistryKey.h"
#include "RegistryTransaction.h"
#include "ValueType.h"
