/*
 * Holds a fixed table of locales and tracks which one is current on each thread, US English by
 * default. find() maps a locale id or tag to a table entry; setCurrent() and LocaleScope switch
 * the thread's entry, and conversion code reads it through current(). Entries live for the whole
 * program, so the pointers handed out stay valid.
 */
#include "ScriptLocale.h"

namespace VBScript {

namespace {

using Order = ScriptLocale::DateOrder;

// Separators and date and time layouts as Windows sets them up for each
// locale by default.
const ScriptLocale kLocales[] = {
    {1033, "en-us", u'.', u',', Order::MonthDayYear, u'/', false, true, false},
    {2057, "en-gb", u'.', u',', Order::DayMonthYear, u'/', true, false, true},
    {1031, "de-de", u',', u'.', Order::DayMonthYear, u'.', true, false, true},
    {3079, "de-at", u',', u'.', Order::DayMonthYear, u'.', true, false, true},
    {2055, "de-ch", u'.', u'\'', Order::DayMonthYear, u'.', true, false, true},
    {1036, "fr-fr", u',', u'\u00A0', Order::DayMonthYear, u'/', true, false, true},
    {3082, "es-es", u',', u'.', Order::DayMonthYear, u'/', true, false, false},
    {1034, "es-es-tradnl", u',', u'.', Order::DayMonthYear, u'/', true, false, false},
    {1040, "it-it", u',', u'.', Order::DayMonthYear, u'/', true, false, true},
    {1043, "nl-nl", u',', u'.', Order::DayMonthYear, u'-', false, false, false},
    {1046, "pt-br", u',', u'.', Order::DayMonthYear, u'/', true, false, true},
    {1049, "ru-ru", u',', u'\u00A0', Order::DayMonthYear, u'.', true, false, false},
    {1053, "sv-se", u',', u'\u00A0', Order::YearMonthDay, u'-', true, false, true},
    {1041, "ja-jp", u'.', u',', Order::YearMonthDay, u'/', true, false, false},
};

// Each thread starts on the first entry, US English, until setCurrent() changes it.
thread_local const ScriptLocale *t_current = &kLocales[0];

} // namespace

const ScriptLocale &ScriptLocale::usEnglish()
{
    return kLocales[0];
}

const ScriptLocale *ScriptLocale::find(int32_t lcid)
{
    // These three ids all resolve to US English rather than to a table entry of their own.
    if (lcid == 0 || lcid == 1024 || lcid == 2048) // default, user default, system default
        return &kLocales[0];
    for (const ScriptLocale &l : kLocales)
        if (l.lcid == lcid)
            return &l;
    return nullptr;
}

const ScriptLocale *ScriptLocale::find(const QString &tag)
{
    // Tags are normalised before matching, so " de_DE " becomes "de-de" and finds the German
    // entry.
    const QString t = tag.trimmed().toLower().replace(u'_', u'-');
    for (const ScriptLocale &l : kLocales)
        if (t == QLatin1String(l.name))
            return &l;
    return nullptr;
}

const ScriptLocale &ScriptLocale::current()
{
    return *t_current;
}

void ScriptLocale::setCurrent(const ScriptLocale *locale)
{
    // A null pointer, such as an unknown locale from find(), falls back to US English.
    t_current = locale ? locale : &kLocales[0];
}

// The previous locale is read before switching, so the destructor can restore it and scopes can
// nest.
LocaleScope::LocaleScope(const ScriptLocale *locale) : m_previous(&ScriptLocale::current())
{
    ScriptLocale::setCurrent(locale);
}

LocaleScope::~LocaleScope()
{
    ScriptLocale::setCurrent(m_previous);
}

} // namespace VBScript
