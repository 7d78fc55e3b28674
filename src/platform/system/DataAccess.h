#pragma once

#include <QString>

// The data-access components the client needs: the Qt SQL driver for
// SQLite. Answers the SQLite library's version ("3.40.1") when the driver
// is available and opens a database, and an empty string otherwise.
QString installedDataAccessVersion();
