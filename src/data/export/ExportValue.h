#pragma once

#include <QDateTime>
#include <QString>

// Conversions of cell values shared by the writers.
namespace ExportValue {

// "2026-12-12 14:05:09"; a duration reads "1899-12-30 00:01:05".
QString dateTimeText(const QDateTime &value);
// Days since 1899-12-30 with the time of day as the fraction: the serial
// date of spreadsheets (and Jet), taken from the local wall-clock time.
double serialDays(const QDateTime &value);

} // namespace ExportValue
