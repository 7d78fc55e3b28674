#pragma once

#include <QString>

#include <cstdint>

namespace VBScript {

// The regional settings that conversions between numbers, dates and text
// follow (VBScript's SetLocale): the decimal and grouping separators, the
// order and separator of dates, and the clock. One locale is current on a
// thread while a script runs there; otherwise it is US English, which is
// also what literals in the source always use.
struct ScriptLocale {
    enum class DateOrder : uint8_t { MonthDayYear, DayMonthYear, YearMonthDay };

    int32_t lcid;
    const char *name; // "de-de"
    char16_t decimal;
    char16_t group;
    DateOrder order;
    char16_t dateSeparator;
    bool padDayMonth; // 02.01.2003 rather than 2.1.2003
    bool clock12;     // 3:04:05 PM rather than 15:04:05
    bool padHour;     // 03:04:05

    static const ScriptLocale &usEnglish();
    // The locale for a Windows locale id or a tag such as "de-DE" (0 and
    // the user and system defaults give US English); nullptr if unknown.
    static const ScriptLocale *find(int32_t lcid);
    static const ScriptLocale *find(const QString &tag);

    // The thread's current locale.
    static const ScriptLocale &current();
    static void setCurrent(const ScriptLocale *locale);
};

// Makes a locale current on this thread for its lifetime.
class LocaleScope
{
public:
    explicit LocaleScope(const ScriptLocale *locale);
    ~LocaleScope();
    LocaleScope(const LocaleScope &) = delete;
    LocaleScope &operator=(const LocaleScope &) = delete;

private:
    const ScriptLocale *m_previous;
};

} // namespace VBScript
