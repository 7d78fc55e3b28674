/*
 * Converts calendar dates and times to and from OLE-style day numbers, which count days from
 * 1899-12-30 with the time of day as the fraction, and also formats and parses them as text.
 * fromDate, fromTime and combine build a value, and split breaks one back into Parts. dateString,
 * timeString and toString format those Parts using the current ScriptLocale, and parse turns text
 * into a value through the same builders. kEpoch links Hinnant's day counts, which start at 1970,
 * to the OLE zero day.
 */
#include "DateTime.h"

#include "ScriptLocale.h"

#include <QDateTime>
#include <QStringList>

#include <cmath>

namespace VBScript::DateTime {

// Days from 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's
// algorithm), and back.
static int64_t daysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // Counting March as the first month puts a leap day at the end of the shifted year, so January
    // and February are counted in the previous year.
    y -= m <= 2;
    // Floor division, so that years before 0 fall into the correct 400-year era.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

static void civilFromDays(int64_t z, int &y, int &m, int &d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2));
}

// Day zero of an OLE date as a count from 1970. Subtracting it converts a civil day count to an
// OLE value, and adding it converts back.
static const int64_t kEpoch = daysFromCivil(1899, 12, 30);

bool fromDate(int year, int month, int day, double &out)
{
    int64_t y = year;
    // Months outside 1..12 carry into the year: month 13 of 2020 becomes January 2021, and month 0
    // becomes December 2019.
    int64_t m = int64_t(month) - 1;
    y += m >= 0 ? m / 12 : (m - 11) / 12;
    m = ((m % 12) + 12) % 12;
    // The year is checked before days are added, so a day overflow that leaves 100..9999 is caught
    // only by the final bounds.
    if (y < 100 || y > 9999)
        return false;
    // Days are added linearly from the first of the month, so day 0 is the last day of the
    // previous month and day 32 of January falls in February.
    const int64_t days = daysFromCivil(y, m + 1, 1) - kEpoch + int64_t(day) - 1;
    out = double(days);
    // out is written even when this returns false.
    return out > -657435.0 && out < 2958466.0;
}

double fromTime(int hour, int minute, int second)
{
    // Gives a fraction of a day, e.g. 6:00:00 gives 21600 / 86400 = 0.25. Values are not clamped,
    // so hour 24 gives 1.0.
    return (double(hour) * 3600.0 + double(minute) * 60.0 + double(second)) / 86400.0;
}

double combine(double date, double time)
{
    // An OLE date's fraction always counts forward from the day's midnight.
    if (date < 0)
        return date - time;
    // Example: combine(-1, 0.25) returns -1.25, which is 6:00 on day -1.
    return date + time;
}

Parts split(double date)
{
    Parts p;
    // trunc rounds toward zero and fabs keeps the time positive, so -1.25 gives day -1 and a time
    // of 6:00.
    double day = std::trunc(date);
    double frac = std::fabs(date - day);
    int64_t secs = int64_t(std::llround(frac * 86400.0));
    // A fraction that rounds up to a whole day becomes midnight, one day further from zero.
    if (secs >= 86400) {
        secs -= 86400;
        day += date < 0 ? -1 : 1;
    }
    civilFromDays(int64_t(day) + kEpoch, p.year, p.month, p.day);
    p.hour = int(secs / 3600);
    p.minute = int(secs / 60 % 60);
    p.second = int(secs % 60);
    const int64_t n = int64_t(day) + kEpoch; // 1970-01-01 was a Thursday
    // Sunday is 1. Adding 7 offsets C++'s negative remainder for dates before 1970. For example, n
    // = 0 gives (0 + 11) % 7 + 1 = 5, which is Thursday.
    p.weekday = int(((n % 7) + 7 + 4) % 7) + 1;
    return p;
}

QString dateString(const Parts &p)
{
    const ScriptLocale &l = ScriptLocale::current();
    // A width of 0 means no zero padding, so March 5 is "3" and "5" rather than "03" and "05".
    const int width = l.padDayMonth ? 2 : 0;
    const QString day = QStringLiteral("%1").arg(p.day, width, 10, QLatin1Char('0'));
    const QString month = QStringLiteral("%1").arg(p.month, width, 10, QLatin1Char('0'));
    const QString year = QString::number(p.year);
    const QChar sep(l.dateSeparator);
    switch (l.order) {
    case ScriptLocale::DateOrder::DayMonthYear: return day + sep + month + sep + year;
    case ScriptLocale::DateOrder::YearMonthDay: return year + sep + month + sep + day;
    case ScriptLocale::DateOrder::MonthDayYear: break;
    }
    // Also reached for MonthDayYear, which gives month, day, year.
    return month + sep + day + sep + year;
}

QString timeString(const Parts &p)
{
    const ScriptLocale &l = ScriptLocale::current();
    // Maps 0 to 12 and 13 to 1. The AM/PM suffix below still comes from the 24-hour value.
    const int hour = l.clock12 ? (p.hour % 12 == 0 ? 12 : p.hour % 12) : p.hour;
    QString s = QStringLiteral("%1:%2:%3")
                    .arg(hour, l.padHour ? 2 : 0, 10, QLatin1Char('0'))
                    .arg(p.minute, 2, 10, QLatin1Char('0'))
                    .arg(p.second, 2, 10, QLatin1Char('0'));
    if (l.clock12)
        s += p.hour < 12 ? QLatin1String(" AM") : QLatin1String(" PM");
    return s;
}

QString toString(double date)
{
    const Parts p = split(date);
    // Day zero (1899-12-30) prints only its time, and 0.0 prints midnight as a time.
    const bool hasDate = std::trunc(date) != 0;
    const bool hasTime = p.hour || p.minute || p.second;
    if (hasDate && hasTime)
        return dateString(p) + u' ' + timeString(p);
    if (hasDate)
        return dateString(p);
    return timeString(p);
}

double now()
{
    const QDateTime t = QDateTime::currentDateTime();
    double d = 0;
    // The return value is ignored, so d stays 0 if the year is out of range. Milliseconds are
    // dropped.
    fromDate(t.date().year(), t.date().month(), t.date().day(), d);
    const QTime tm = t.time();
    return d + fromTime(tm.hour(), tm.minute(), tm.second());
}

static const char *const kMonths[] = {"January", "February", "March", "April", "May", "June", "July",
                                      "August", "September", "October", "November", "December"};
static const char *const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

QString monthName(int month, bool abbreviate)
{
    // month must be 1..12 and is not checked. The short form is the first three letters.
    const QString name = QString::fromLatin1(kMonths[month - 1]);
    return abbreviate ? name.left(3) : name;
}

QString weekdayName(int weekday, bool abbreviate)
{
    // weekday must be 1..7 with Sunday as 1, the same numbering split produces.
    const QString name = QString::fromLatin1(kDays[weekday - 1]);
    return abbreviate ? name.left(3) : name;
}

// CDate text: tokens of numbers, month names and AM/PM, in the orders
// dates are written in: the locale's order of numbers (M/D/Y in en-US),
// Y-M-D (a four-digit first number), "Month D, Y", "D Month Y", any of them
// followed or replaced by a time h[:mm[:ss]] with an optional AM/PM.
bool parse(const QString &text, double &out, const ScriptLocale &locale)
{
    using Order = ScriptLocale::DateOrder;
    // value is the number, the month 1..12, or 0 for AM and 1 for PM. digits counts the digits
    // typed, so "05" and "5" can be told apart. sepAfter is the first punctuation after the token.
    struct Tok { enum Kind { Num, Month, AmPm } kind; int value; int digits; QChar sepAfter; };
    QList<Tok> toks;
    const QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c.isDigit()) {
            qsizetype j = i;
            int v = 0;
            while (j < s.size() && s[j].isDigit()) {
                // Rejects a seventh digit, so numbers have at most six digits and cannot overflow
                // int.
                if (j - i > 5)
                    return false;
                v = v * 10 + s[j].digitValue();
                ++j;
            }
            toks.append({Tok::Num, v, int(j - i), QChar()});
            i = j;
        } else if (c.isLetter()) {
            qsizetype j = i;
            while (j < s.size() && s[j].isLetter())
                ++j;
            const QString w = s.mid(i, j - i).toLower();
            i = j;
            // Single letters "a" and "p" are also accepted as AM and PM.
            if (w == QLatin1String("am") || w == QLatin1String("a")) {
                toks.append({Tok::AmPm, 0, 0, QChar()});
                continue;
            }
            if (w == QLatin1String("pm") || w == QLatin1String("p")) {
                toks.append({Tok::AmPm, 1, 0, QChar()});
                continue;
            }
            int month = 0;
            // A word of at least three letters matches the first month name it begins, so "sep"
            // matches September and "ma" is rejected.
            for (int m = 0; m < 12 && !month; ++m) {
                const QString name = QString::fromLatin1(kMonths[m]).toLower();
                if (w.size() >= 3 && name.startsWith(w))
                    month = m + 1;
            }
            if (month) {
                toks.append({Tok::Month, month, 0, QChar()});
                continue;
            }
            bool weekday = false;
            for (const char *d : kDays)
                if (w.size() >= 3 && QString::fromLatin1(d).toLower().startsWith(w))
                    weekday = true;
            // Weekday names of at least three letters are skipped. Any other word makes the parse
            // fail.
            if (!weekday)
                return false;
        } else if (c == u'/' || c == u'-' || c == u':' || c == u'.' || c == u',' || c.isSpace()) {
            // Only the first non-space separator after a token is kept, so in "3 :" the colon is
            // recorded.
            if (!toks.isEmpty() && toks.last().sepAfter.isNull() && !c.isSpace())
                toks.last().sepAfter = c;
            ++i;
        } else {
            return false;
        }
    }
    // Split into the time part (numbers joined by ':' and an AM/PM) and the
    // date part (everything else).
    QList<Tok> date;
    QList<int> time;
    int ampm = -1;
    for (qsizetype k = 0; k < toks.size(); ++k) {
        const Tok &t = toks[k];
        // A number is part of the time if a colon follows it, if it follows a number that had a
        // colon, or if AM/PM comes next. In that last case, if exactly two date tokens come before
        // it, the number completes the date instead.
        const bool timeNum = t.kind == Tok::Num
            && (t.sepAfter == u':' || (k > 0 && toks[k - 1].sepAfter == u':' && toks[k - 1].kind == Tok::Num)
                || (k + 1 < toks.size() && toks[k + 1].kind == Tok::AmPm && date.size() != 2));
        if (t.kind == Tok::AmPm)
            ampm = t.value;
        else if (timeNum)
            time.append(t.value);
        else
            date.append(t);
    }
    // At most hours, minutes and seconds are allowed, and AM/PM needs an hour.
    if (time.size() > 3 || (ampm >= 0 && time.isEmpty()))
        return false;
    double timePart = 0;
    if (!time.isEmpty()) {
        int h = time[0], m = time.value(1), sec = time.value(2);
        if (ampm >= 0) {
            if (h < 1 || h > 12)
                return false;
            // 12 AM becomes 0, 12 PM stays 12, and 3 PM becomes 15.
            h = h % 12 + (ampm ? 12 : 0);
        }
        if (h > 23 || m > 59 || sec > 59)
            return false;
        timePart = fromTime(h, m, sec);
    }
    // Text with only a time, such as "3:30 PM", gives a value on day zero.
    if (date.isEmpty()) {
        if (time.isEmpty())
            return false;
        out = timePart;
        return true;
    }
    int y = -1, mo = -1, d = -1;
    int yearDigits = 4;
    auto isNum = [&](int k) { return date[k].kind == Tok::Num; };
    if (date.size() == 3) {
        if (date[0].kind == Tok::Month && isNum(1) && isNum(2)) {
            mo = date[0].value; d = date[1].value; y = date[2].value; yearDigits = date[2].digits;
        } else if (isNum(0) && date[1].kind == Tok::Month && isNum(2)) {
            d = date[0].value; mo = date[1].value; y = date[2].value; yearDigits = date[2].digits;
        } else if (isNum(0) && isNum(1) && isNum(2)) {
            // A year of four digits at the end overrides a year-first order.
            if (date[0].digits >= 3 || (locale.order == Order::YearMonthDay && date[2].digits < 3)) {
                y = date[0].value; mo = date[1].value; d = date[2].value; yearDigits = date[0].digits;
            } else {
                // In en-US, "13/1/2020" first reads as month 13, day 1. The second swap corrects
                // it to January 13.
                mo = date[0].value; d = date[1].value; y = date[2].value; yearDigits = date[2].digits;
                if (locale.order == Order::DayMonthYear)
                    std::swap(mo, d);
                if (mo > 12 && d <= 12)
                    std::swap(mo, d);
            }
        } else {
            return false;
        }
    } else if (date.size() == 2) {
        const int thisYear = QDate::currentDate().year();
        if (date[0].kind == Tok::Month && isNum(1)) {
            mo = date[0].value;
            // "March 2020" means March 1, 2020, but "March 5" means March 5 of the current year.
            if (date[1].digits >= 3 || date[1].value > 31) {
                d = 1; y = date[1].value; yearDigits = date[1].digits;
            } else {
                d = date[1].value; y = thisYear;
            }
        } else if (isNum(0) && date[1].kind == Tok::Month) {
            d = date[0].value; mo = date[1].value; y = thisYear;
        } else if (isNum(0) && isNum(1)) {
            // "3 2020" means March 1, 2020. Any other pair of numbers is a month and day in the
            // current year, ordered as for three numbers.
            if (date[0].value <= 12 && date[1].value > 31) {
                mo = date[0].value; d = 1; y = date[1].value; yearDigits = date[1].digits;
            } else {
                mo = date[0].value; d = date[1].value; y = thisYear;
                if (locale.order == Order::DayMonthYear)
                    std::swap(mo, d);
                if (mo > 12 && d <= 12)
                    std::swap(mo, d);
            }
        } else {
            return false;
        }
    } else {
        return false;
    }
    // Years with one or two digits use a window: 29 becomes 2029 and 30 becomes 1930. A year of
    // three or more digits, or one taken from the current date, is not changed.
    if (yearDigits <= 2)
        y += y < 30 ? 2000 : 1900;
    if (mo < 1 || mo > 12 || d < 1 || y < 100 || y > 9999)
        return false;
    // February is listed as 29 days. The leap test rejects February 29 in other years, such as
    // 1900.
    static const int daysIn[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > daysIn[mo - 1] || (mo == 2 && d == 29 && !leap))
        return false;
    double datePart;
    if (!fromDate(y, mo, d, datePart))
        return false;
    // Both parts are known here, so a negative date still gets its time added correctly.
    out = combine(datePart, timePart);
    return true;
}

} // namespace VBScript::DateTime
