#pragma once

#include <QString>

namespace VBScript {

struct ScriptLocale;

// Dates are OLE dates: days since 30 December 1899, the fraction being the
// time of day (for negative dates the fraction still counts forward from
// midnight: -1.25 is 29 December 1899, 06:00).
namespace DateTime {

struct Parts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0;
    int weekday = 7; // 1 = Sunday
};

// DateSerial: month and day may run over (month 13 is January next year).
// Returns false outside the years 100..9999.
bool fromDate(int year, int month, int day, double &out);
double fromTime(int hour, int minute, int second);
// Combines a date and a time-of-day fraction the way OLE dates do.
double combine(double date, double time);
Parts split(double date);

// CStr of a date in the current locale; en-US: "1/2/2003", "3:04:05 PM",
// "1/2/2003 3:04:05 PM".
QString toString(double date);
QString dateString(const Parts &p);  // "1/2/2003"
QString timeString(const Parts &p);  // "3:04:05 PM"

// CDate of a string, with the forms users write, numeric dates in the
// locale's order of day, month and year; false if none fits.
bool parse(const QString &text, double &out, const ScriptLocale &locale);

double now();
QString monthName(int month, bool abbreviate);
QString weekdayName(int weekday, bool abbreviate); // 1 = Sunday

} // namespace DateTime
} // namespace VBScript
