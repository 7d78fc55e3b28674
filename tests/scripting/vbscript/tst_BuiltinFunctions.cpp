// String, array, date and formatting functions, pinned to VBScript's answers.

#include "ScriptTestSupport.h"

#include <QTest>

using namespace ScriptTest;

// Each _data function fills a table of inputs and expected text, and its partner fetches one row
// at a time and compares the helper's answer, so a new case needs only a new row.
class BuiltinFunctions : public QObject
{
    Q_OBJECT

private slots:
    void strings_data();
    void strings();
    void arrays_data();
    void arrays();
    void dates_data();
    void dates();
    void formatting_data();
    void formatting();
    void locales_data();
    void locales();
    void regExp_data();
    void regExp();
    void dictionary_data();
    void dictionary();
};

// The row is named after the expression itself, so a failure names the expression. expected is
// describe()'s "TypeName value" form, or "error N".
static void row(const char *expr, const char *expected)
{
    QTest::newRow(expr) << QString::fromUtf8(expr) << QString::fromUtf8(expected);
}

void BuiltinFunctions::strings_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    row("Left(\"abc\", 2)", "String ab");
    row("Left(\"abc\", 10)", "String abc");
    // A negative length is rejected with error 5, while Null passes through without error.
    row("Left(\"abc\", -1)", "error 5");
    row("Left(Null, 1)", "Null");
    row("Right(\"abc\", 2)", "String bc");
    row("Mid(\"abcdef\", 3)", "String cdef");
    row("Mid(\"abcdef\", 2, 3)", "String bcd");
    // A start past the end gives an empty string; the trailing space is the separator that
    // describe adds.
    row("Mid(\"abc\", 5)", "String ");
    row("Mid(\"abc\", 0)", "error 5");
    row("Len(123)", "Long 3");
    row("Len(\"\")", "Long 0");
    row("Len(Null)", "Null");
    // Byte functions count two bytes per character: LenB("ab") is 4, LeftB of 4 bytes keeps "ab",
    // and MidB for 4 bytes from byte 3 keeps "bc".
    row("LenB(\"ab\")", "Long 4");
    row("LeftB(\"abc\", 4)", "String ab");
    row("MidB(\"abcd\", 3, 4)", "String bc");
    // LeftB can leave an odd byte count: 3 bytes of "ABC" have LenB 3 but Len 1, and their third
    // byte is the low byte of "B", 66.
    row("LenB(LeftB(\"ABC\", 3))", "Long 3");
    row("Len(LeftB(\"ABC\", 3))", "Long 1");
    row("AscB(MidB(LeftB(\"ABC\", 3), 3))", "Byte 66");
    // RightB("ABC", 3) keeps the bytes 0, 67, 0, so LenB 3 and AscB 0 concatenate to "30".
    row("LenB(RightB(\"ABC\", 3)) & AscB(RightB(\"ABC\", 3))", "String 30");
    // Starting at byte 2 of the 6 bytes of "abc" leaves 5 bytes.
    row("LenB(MidB(\"abc\", 2))", "Long 5");
    // ChrB makes a one-byte string, so LenB 1, Len 0 and AscB 200 concatenate to "10200".
    row("LenB(ChrB(65)) & Len(ChrB(65)) & AscB(ChrB(200))", "String 10200");
    row("AscB(Null)", "error 94");
    // InStrB answers a byte position: "c" starts at byte 5.
    row("InStrB(\"abc\", \"c\")", "Long 5");
    row("LCase(\"ABC\")", "String abc");
    row("UCase(Null)", "Null");
    row("Trim(\"  a b  \")", "String a b");
    row("LTrim(\"  a \")", "String a ");
    row("RTrim(\"  a \")", "String   a");
    row("InStr(\"hello\", \"l\")", "Long 3");
    row("InStr(4, \"hello\", \"l\")", "Long 4");
    row("InStr(\"hello\", \"z\")", "Long 0");
    // Compare mode 1 ignores case, while a binary compare does not find "l" in "HELLO".
    row("InStr(1, \"HELLO\", \"l\", 1)", "Long 3");
    row("InStr(1, \"HELLO\", \"l\", vbBinaryCompare)", "Long 0");
    // An empty search string matches at position 1, and an empty source matches nothing.
    row("InStr(\"abc\", \"\")", "Long 1");
    row("InStr(\"\", \"a\")", "Long 0");
    row("InStr(Null, \"a\")", "Null");
    // A start of 0 and a compare mode of 2 are both rejected.
    row("InStr(0, \"a\", \"a\")", "error 5");
    row("InStr(1, \"a\", \"a\", 2)", "error 5");
    // ChrB and Chr fail differently above their ranges: error 6 here, error 5 for Chr(256).
    row("ChrB(256)", "error 6");
    row("Replace(Null, \"a\", \"b\")", "error 94");
    row("Replace(\"a\", Null, \"b\")", "error 94");
    row("Escape(Null)", "error 94");
    row("Unescape(Null)", "error 94");
    row("InStrRev(\"hello\", \"l\")", "Long 4");
    // Searching backward from position 3 sees only "hel".
    row("InStrRev(\"hello\", \"l\", 3)", "Long 3");
    row("InStrRev(\"hello\", \"z\")", "Long 0");
    row("Replace(\"aaa\", \"a\", \"b\")", "String bbb");
    // Replace returns only the part from start onward, so from position 2 "aa" becomes "bb"; a
    // count of 2 leaves the third "a" alone.
    row("Replace(\"aaa\", \"a\", \"b\", 2)", "String bb");
    row("Replace(\"aaa\", \"a\", \"b\", 1, 2)", "String bba");
    row("Replace(\"ABC\", \"b\", \"x\", 1, -1, 1)", "String AxC");
    // The default compare is binary, so "b" does not match "B"; an empty find string changes
    // nothing.
    row("Replace(\"ABC\", \"b\", \"x\")", "String ABC");
    row("Replace(\"abc\", \"\", \"x\")", "String abc");
    // Binary compare orders by code, so "a" (97) after "B" (66) gives 1, while text compare gives
    // -1.
    row("StrComp(\"a\", \"B\")", "Integer 1");
    row("StrComp(\"a\", \"B\", 1)", "Integer -1");
    row("StrComp(\"a\", \"a\")", "Integer 0");
    row("StrComp(Null, \"a\")", "Null");
    row("StrReverse(\"abc\")", "String cba");
    // Three spaces plus the separator that describe adds make four spaces before "|".
    row("Space(3) & \"|\"", "String    |");
    // String repeats only the first character of a string argument, or the character whose code is
    // given as a number.
    row("String(3, \"xy\")", "String xxx");
    row("String(2, 65)", "String AA");
    row("Asc(\"A\")", "Integer 65");
    row("Asc(\"\")", "error 5");
    row("Chr(65)", "String A");
    row("Chr(256)", "error 5");
    row("AscW(ChrW(8364))", "Integer 8364");
    row("Asc(Chr(128))", "Integer 128");
    // The default code page maps 128 to character 8364, so Chr and Asc round-trip through it.
    row("ChrW(8364) = Chr(128)", "Boolean True");
    // Escape keeps "+" and "/", and writes characters above 255 as %u with four hex digits;
    // Unescape reads both forms.
    row("Escape(\"a b+c/\")", "String a%20b+c/");
    row("Escape(ChrW(8364))", "String %u20AC");
    row("Unescape(\"%41%u0042c\")", "String ABc");
    row("LCase(Left(\"Hello\", 1)) & Mid(\"Hello\", 2)", "String hello");
}

void BuiltinFunctions::strings()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    QCOMPARE(eval(expression), expected);
}

void BuiltinFunctions::arrays_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    row("Split(\"a,b,c\", \",\")(1)", "String b");
    // Splitting an empty string gives an empty array with UBound -1; the default delimiter is a
    // space.
    row("UBound(Split(\"\"))", "Long -1");
    row("UBound(Split(\"a b c\"))", "Long 2");
    // A limit of 2 leaves the rest, "b,c", in the last element.
    row("Split(\"a,b,c\", \",\", 2)(1)", "String b,c");
    // With compare mode 1 both "X" and "x" split the string, giving three parts.
    row("UBound(Split(\"aXbxc\", \"x\", -1, 1))", "Long 2");
    row("Join(Split(\"a,b\", \",\"), \"-\")", "String a-b");
    // Join's default separator is a space.
    row("Join(Array(1, 2, 3))", "String 1 2 3");
    row("Join(Array())", "String ");
    row("UBound(Array())", "Long -1");
    row("LBound(Array(1))", "Long 0");
    // UBound of a non-array fails with error 13, and UBound of a missing dimension with error 9.
    row("UBound(1)", "error 13");
    row("UBound(Array(1), 2)", "error 9");
    row("Join(Filter(Array(\"abc\", \"bcd\", \"x\"), \"bc\"), \",\")", "String abc,bcd");
    // False keeps the elements that do not contain "bc"; compare mode 1 in the next row matches
    // regardless of case.
    row("Join(Filter(Array(\"abc\", \"bcd\", \"x\"), \"bc\", False), \",\")", "String x");
    row("Join(Filter(Array(\"ABC\", \"x\"), \"b\", True, 1), \",\")", "String ABC");
    row("Array(1, \"a\")(1)", "String a");
    row("Array(1)(1)", "error 9");
}

void BuiltinFunctions::arrays()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    QCOMPARE(eval(expression), expected);
}

void BuiltinFunctions::dates_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    row("DateSerial(2003, 1, 2)", "Date 1/2/2003");
    // Out-of-range parts roll over. Month 13 is January of the next year, day 0 is the last day of
    // the previous month, and day -1 of March is the day before February 28, 2003.
    row("DateSerial(2003, 13, 1)", "Date 1/1/2004");
    row("DateSerial(2003, 1, 0)", "Date 12/31/2002");
    row("DateSerial(2003, 3, -1)", "Date 2/27/2003");
    // Two-digit years are windowed: 99 becomes 1999, and 5 becomes 2005.
    row("DateSerial(99, 1, 1)", "Date 1/1/1999");
    row("DateSerial(5, 1, 1)", "Date 1/1/2005");
    row("TimeSerial(13, 4, 5)", "Date 1:04:05 PM");
    row("TimeSerial(0, 0, 0)", "Date 12:00:00 AM");
    row("TimeSerial(12, 0, 0)", "Date 12:00:00 PM");
    // 25 hours runs past day 0, 12/30/1899, so a date appears: 12/31/1899 1:00 AM.
    row("TimeSerial(25, 0, 0)", "Date 12/31/1899 1:00:00 AM");
    row("TimeSerial(10, -1, 0)", "Date 9:59:00 AM");
    row("Year(#1/2/2003#)", "Integer 2003");
    row("Month(#1/2/2003#)", "Integer 1");
    row("Day(#1/2/2003#)", "Integer 2");
    // 1/2/2003 was a Thursday: 5 counting from Sunday, 4 counting from Monday.
    row("Weekday(#1/2/2003#)", "Integer 5");
    row("Weekday(#1/2/2003#, vbMonday)", "Integer 4");
    row("Hour(#1:02:03 PM#)", "Integer 13");
    row("Minute(#1:02:03 PM#)", "Integer 2");
    row("Second(#1:02:03 PM#)", "Integer 3");
    row("Year(Null)", "Null");
    row("Year(\"1/2/2003\")", "Integer 2003");
    // Adding months clamps to the month's last day: 1/31 plus one month is 2/28 in 2003, and 2/29
    // in the leap year 2004.
    row("DateAdd(\"m\", 1, #1/31/2003#)", "Date 2/28/2003");
    row("DateAdd(\"m\", 1, #1/31/2004#)", "Date 2/29/2004");
    row("DateAdd(\"d\", 1, #12/31/2003#)", "Date 1/1/2004");
    // 2005 has no February 29, so one year after 2/29/2004 clamps to 2/28/2005.
    row("DateAdd(\"yyyy\", 1, #2/29/2004#)", "Date 2/28/2005");
    row("DateAdd(\"h\", 25, #1/1/2003#)", "Date 1/2/2003 1:00:00 AM");
    row("DateAdd(\"n\", -1, #1/1/2003#)", "Date 12/31/2002 11:59:00 PM");
    row("DateAdd(\"ww\", 1, #1/1/2003#)", "Date 1/8/2003");
    // A quarter adds three months, again clamped, so 1/31 becomes 4/30.
    row("DateAdd(\"q\", 1, #1/31/2003#)", "Date 4/30/2003");
    row("DateAdd(\"x\", 1, #1/1/2003#)", "error 5");
    row("DateDiff(\"d\", #1/1/2003#, #1/31/2003#)", "Long 30");
    row("DateDiff(\"d\", #1/31/2003#, #1/1/2003#)", "Long -30");
    // DateDiff counts boundaries crossed, not elapsed spans. One day across a month end is 1
    // month, across a year end is 1 year, and one minute across the hour is 1 hour.
    row("DateDiff(\"m\", #1/31/2003#, #2/1/2003#)", "Long 1");
    row("DateDiff(\"yyyy\", #12/31/2002#, #1/1/2003#)", "Long 1");
    row("DateDiff(\"h\", #1/1/2003 10:59:00 AM#, #1/1/2003 11:00:00 AM#)", "Long 1");
    row("DateDiff(\"n\", #1/1/2003 10:00:00 AM#, #1/1/2003 11:30:00 AM#)", "Long 90");
    row("DateDiff(\"s\", #1/1/2003#, #1/2/2003#)", "Long 86400");
    // "ww" counts week starts crossed, so Saturday 1/4 to Sunday 1/5 gives 1; "w" counts whole
    // weeks, so 14 days give 2.
    row("DateDiff(\"ww\", #1/4/2003#, #1/5/2003#)", "Long 1");
    row("DateDiff(\"w\", #1/1/2003#, #1/15/2003#)", "Long 2");
    row("DateDiff(\"q\", #3/31/2003#, #4/1/2003#)", "Long 1");
    row("DatePart(\"q\", #5/1/2003#)", "Integer 2");
    // "y" is the day of the year: 31 days of January plus 1.
    row("DatePart(\"y\", #2/1/2003#)", "Integer 32");
    row("DatePart(\"w\", #1/2/2003#)", "Integer 5");
    row("DatePart(\"yyyy\", #5/1/2003#)", "Integer 2003");
    row("DatePart(\"ww\", #12/31/2005#)", "Integer 53");
    // 1/1/2005 was a Saturday, so its week holds only one or two days of 2005, fewer than four. It
    // is therefore the last week of 2004: 52 when weeks start on Sunday, 53 when they start on
    // Monday.
    row("DatePart(\"ww\", #1/1/2005#, vbSunday, vbFirstFourDays)", "Integer 52");
    row("DatePart(\"ww\", #1/1/2005#, vbMonday, vbFirstFourDays)", "Integer 53");
    // Monday 1/3/2005 starts the first week with four days in 2005.
    row("DatePart(\"ww\", #1/3/2005#, vbMonday, vbFirstFourDays)", "Integer 1");
    row("DatePart(\"ww\", #12/29/2003#, vbMonday, vbFirstFourDays)", "Integer 53");
    // 1/1/2010 was a Friday, so its week is not a full week of 2010, and it counts as week 52 of
    // 2009.
    row("DatePart(\"ww\", #1/1/2010#, vbSunday, vbFirstFullWeek)", "Integer 52");
    // Sunday 1/7/2007 begins the first full week; with a Monday start it still falls in the week
    // of Monday 1/1, so both give week 1.
    row("DatePart(\"ww\", #1/7/2007#, vbSunday, vbFirstFullWeek)", "Integer 1");
    row("DatePart(\"ww\", #1/7/2007#, vbMonday, vbFirstJan1)", "Integer 1");
    // With the system settings the answer is 2, which matches a Sunday start and a week 1
    // containing January 1.
    row("DatePart(\"ww\", #1/7/2007#, vbUseSystemDayOfWeek, vbUseSystem)", "Integer 2");
    // A first-week value of 4 is out of range.
    row("DatePart(\"ww\", #1/7/2007#, 1, 4)", "error 5");
    row("DateValue(Null)", "error 94");
    row("TimeValue(Null)", "error 94");
    row("MonthName(1)", "String January");
    row("MonthName(12, True)", "String Dec");
    row("MonthName(13)", "error 5");
    row("WeekdayName(1)", "String Sunday");
    row("WeekdayName(2, True)", "String Mon");
    row("CDate(\"January 2, 2003\")", "Date 1/2/2003");
    row("CDate(\"2 Jan 2003\")", "Date 1/2/2003");
    row("CDate(\"2003-01-02\")", "Date 1/2/2003");
    // A two-digit year in a date string also lands in 2003.
    row("CDate(\"1/2/03\")", "Date 1/2/2003");
    row("CDate(\"1/2/2003 10:30 PM\")", "Date 1/2/2003 10:30:00 PM");
    row("CDate(\"13:45\")", "Date 1:45:00 PM");
    row("DateValue(\"1/2/2003 10:00\")", "Date 1/2/2003");
    row("TimeValue(\"1/2/2003 10:00 PM\")", "Date 10:00:00 PM");
    // Int drops the time fraction but keeps the Date type.
    row("Int(#1/2/2003 12:00:00 PM#)", "Date 1/2/2003");
    // Day 0 is 12/30/1899, so 1/1/1900 is 2 days later.
    row("CDbl(#1/1/1900#)", "Double 2");
    row("#12/30/1899#", "Date 12:00:00 AM");
}

void BuiltinFunctions::dates()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    QCOMPARE(eval(expression), expected);
}

void BuiltinFunctions::formatting_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    row("FormatNumber(1234.5)", "String 1,234.50");
    // Halves round away from zero: 1234.5 becomes 1,235 and 0.5 becomes 1.
    row("FormatNumber(1234.5, 0)", "String 1,235");
    row("FormatNumber(0.5, 0)", "String 1");
    row("FormatNumber(-1234.567, 1)", "String -1,234.6");
    // A third argument of 0 drops the leading zero, -1 as the fourth puts negatives in
    // parentheses, and 0 as the fifth drops digit grouping.
    row("FormatNumber(0.25, 2, 0)", "String .25");
    row("FormatNumber(-5, 0, , -1)", "String (5)");
    row("FormatNumber(1234567, 0, , , 0)", "String 1234567");
    // As a double, 1.005 lies slightly below 1.005, so the expected 1.01 means rounding does not
    // follow the binary value alone.
    row("FormatNumber(1.005, 2)", "String 1.01");
    row("FormatCurrency(1234.5)", "String $1,234.50");
    row("FormatCurrency(-3)", "String ($3.00)");
    row("FormatPercent(0.256)", "String 25.60%");
    row("FormatPercent(1, 0)", "String 100%");
    row("FormatDateTime(#1/2/2003 1:04:05 PM#)", "String 1/2/2003 1:04:05 PM");
    row("FormatDateTime(#1/2/2003 1:04:05 PM#, vbLongDate)", "String Thursday, January 2, 2003");
    row("FormatDateTime(#1/2/2003 1:04:05 PM#, vbShortDate)", "String 1/2/2003");
    row("FormatDateTime(#1/2/2003 1:04:05 PM#, vbLongTime)", "String 1:04:05 PM");
    // The short time form gives hours and minutes on a 24-hour clock.
    row("FormatDateTime(#1/2/2003 1:04:05 PM#, vbShortTime)", "String 13:04");
    row("Rnd < 1 And Rnd >= 0", "Boolean True");
    row("TypeName(Rnd)", "String Single");
    // A negative argument reseeds, so the same seed gives the same value; Rnd without an argument
    // then moves on to a different one.
    row("Rnd(-3) = Rnd(-3)", "Boolean True");
    row("Rnd(-3) <> Rnd", "Boolean True");
    // RGB packs red into the low byte: 1 + 2×256 + 3×65536 = 197121. Components above 255 are
    // clamped.
    row("RGB(255, 0, 0)", "Long 255");
    row("RGB(1, 2, 3)", "Long 197121");
    row("RGB(300, 0, 0)", "Long 255");
}

void BuiltinFunctions::formatting()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    QCOMPARE(eval(expression), expected);
}

void BuiltinFunctions::locales_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    const auto r = [](const char *locale, const char *e, const char *x) {
        QTest::addRow("%s %s", locale, e) << QString::fromUtf8(locale) << QString::fromUtf8(e) << QString::fromUtf8(x);
    };
    // An empty locale column means no setup; otherwise the column is SetLocale's argument, either
    // a number or a quoted tag.
    r("", "GetLocale", "Long 1033");
    r("", "CStr(1.5)", "String 1.5");
    r("1031", "GetLocale", "Long 1031");
    // SetLocale answers the locale that was in effect before the call.
    r("1031", "SetLocale(\"en-gb\")", "Long 1031");
    r("1031", "CStr(1.5)", "String 1,5");
    r("1031", "1.5 & \"\"", "String 1,5");
    // Single and Currency values take the comma too, so "0,25" and "2,5" concatenate.
    r("1031", "CStr(CSng(0.25)) & CStr(CCur(2.5))", "String 0,252,5");
    // Script conversions read the locale's separators, yet describe prints the Double with a
    // point, so host-side formatting does not follow the script's locale.
    r("1031", "CDbl(\"1,5\")", "Double 1.5");
    r("1031", "CDbl(\"1.234,5\")", "Double 1234.5");
    r("1031", "IsNumeric(\"1,5\")", "Boolean True");
    r("1031", "FormatNumber(1234.5)", "String 1.234,50");
    r("1031", "CStr(#1/2/2003 13:04:05#)", "String 02.01.2003 13:04:05");
    // In this locale "2.1.2003" is read day first, while date literals keep month/day order.
    r("1031", "Month(CDate(\"2.1.2003\"))", "Integer 1");
    r("1031", "#1/2/2003# = DateSerial(2003, 1, 2)", "Boolean True");
    r("\"en-GB\"", "CStr(#1/2/2003 13:04:05#)", "String 02/01/2003 13:04:05");
    // Under en-GB, "1/2/2003" is 1 February.
    r("\"en-GB\"", "Month(CDate(\"1/2/2003\"))", "Integer 2");
    r("\"en-GB\"", "CStr(1.5)", "String 1.5");
    r("\"sv-se\"", "CStr(#1/2/2003#)", "String 2003-01-02");
    // Under sv-se, "03-01-02" reads as year, month, day, and a slash date still gets the year
    // 2003.
    r("\"sv-se\"", "Day(CDate(\"03-01-02\"))", "Integer 2");
    r("\"sv-se\"", "Year(CDate(\"1/2/2003\"))", "Integer 2003");
    r("", "SetLocale(99999)", "error 5");
    r("", "SetLocale(\"xx-yy\")", "error 5");
}

void BuiltinFunctions::locales()
{
    QFETCH(QString, locale);
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    // The locale becomes a "SetLocale …" statement, run as setup before the expression.
    QCOMPARE(eval(expression, locale.isEmpty() ? QString() : QStringLiteral("SetLocale ") + locale), expected);
}

void BuiltinFunctions::regExp_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    // Every script starts by creating the object in re; expected is run()'s log, with entries
    // joined by "|".
    const char *setup = "Set re = New RegExp\n";
    const auto r = [&](const char *name, const char *body, const char *expected) {
        QTest::newRow(name) << QString::fromUtf8(setup) + QString::fromUtf8(body) << QString::fromUtf8(expected);
    };
    r("test", "re.Pattern = \"^\\d{3}-\\d{4}$\"\nT.Log re.Test(\"555-1234\"), re.Test(\"5551234\")", "True False");
    r("ignore case", "re.Pattern = \"abc\"\nre.IgnoreCase = True\nT.Log re.Test(\"xABCx\")", "True");
    // Without Global, only the first match is replaced.
    r("replace first", "re.Pattern = \"o\"\nT.Log re.Replace(\"foo\", \"0\")", "f0o");
    r("replace global", "re.Pattern = \"o\"\nre.Global = True\nT.Log re.Replace(\"foo\", \"0\")", "f00");
    // $2 and $1 insert groups, $& inserts the whole match, and $$ a single dollar.
    r("replace groups", "re.Pattern = \"(\\w+) (\\w+)\"\nT.Log re.Replace(\"hello world\", \"$2 $1 [$&] $$\")",
      "world hello [hello world] $");
    // There are two matches, "12" and "345". FirstIndex counts from 0, so "345" starts at 4, and
    // For Each logs each match by its value.
    r("execute", "re.Pattern = \"\\d+\"\nre.Global = True\nSet ms = re.Execute(\"a12b345\")\n"
                 "T.Log ms.Count, ms(0).Value, ms(1).FirstIndex, ms(1).Length\n"
                 "For Each m In ms : T.Log m : Next",
      "2 12 4 3|12|345");
    // The optional second group took no part in the match, so its submatch is Empty, while the
    // count is still 2.
    r("submatches", "re.Pattern = \"(\\d+)-(\\d+)?\"\nSet m = re.Execute(\"12-\")(0)\n"
                    "T.Log m.SubMatches.Count, m.SubMatches(0), IsEmpty(m.SubMatches(1))",
      "2 12 True");
    // The bad pattern is accepted on assignment and the error comes from Test; had the assignment
    // failed, run() would have logged "error N" alone.
    r("bad pattern", "re.Pattern = \"(\"\nOn Error Resume Next\nre.Test \"x\"\nT.Log Err.Number", "5017");
    // With MultiLine set, ^ also matches after a line feed.
    r("multiline", "re.Pattern = \"^b\"\nre.MultiLine = True\nT.Log re.Test(\"a\" & vbLf & \"b\")", "True");
    r("createobject", "Set r2 = CreateObject(\"VBScript.RegExp\")\nr2.Pattern = \"x\"\nT.Log r2.Test(\"axb\")", "True");
}

void BuiltinFunctions::regExp()
{
    QFETCH(QString, script);
    QFETCH(QString, expected);
    QCOMPARE(run(script), expected);
}

void BuiltinFunctions::dictionary_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    const char *setup = "Set d = CreateObject(\"Scripting.Dictionary\")\n";
    const auto r = [&](const char *name, const char *body, const char *expected) {
        QTest::newRow(name) << QString::fromUtf8(setup) + QString::fromUtf8(body) << QString::fromUtf8(expected);
    };
    // Keys compare binary by default, so "B" is not found.
    r("add and read", "d.Add \"a\", 1\nd(\"b\") = 2\nT.Log d.Count, d(\"a\"), d.Item(\"b\"), d.Exists(\"b\"), d.Exists(\"B\")",
      "2 1 2 True False");
    // A duplicate Add fails with 457 and keeps the first item.
    r("duplicate add", "d.Add \"a\", 1\nOn Error Resume Next\nd.Add \"a\", 2\nT.Log Err.Number, d(\"a\")", "457 1");
    // Reading a missing key adds it with an Empty item.
    r("reading a missing key adds it", "x = d(\"zz\")\nT.Log d.Count, IsEmpty(x)", "1 True");
    // Enumeration, Keys and Items all follow insertion order, not sorted order.
    r("order and enumeration", "d(\"z\") = 1 : d(\"a\") = 2 : d(\"m\") = 3\nFor Each k In d : T.Log k, d(k) : Next\n"
                               "T.Log Join(d.Keys, \",\"), Join(d.Items, \",\")",
      "z 1|a 2|m 3|z,a,m 1,2,3");
    // Removing a missing key gives 32811, and RemoveAll empties the dictionary.
    r("remove", "d(\"a\") = 1 : d(\"b\") = 2\nd.Remove \"a\"\nT.Log d.Count, d.Exists(\"a\")\n"
                "On Error Resume Next\nd.Remove \"nope\"\nT.Log Err.Number\nd.RemoveAll\nT.Log d.Count",
      "1 False|32811|0");
    // Text compare mode makes key lookups case-insensitive.
    r("text compare", "d.CompareMode = vbTextCompare\nd(\"Key\") = 1\nT.Log d.Exists(\"KEY\"), d(\"kEy\")", "True 1");
    // The number 1 and the string "1" are separate keys.
    r("numeric and string keys differ", "d(1) = \"n\" : d(\"1\") = \"s\"\nT.Log d.Count, d(1), d(\"1\")", "2 n s");
    // Assigning Key renames the entry and keeps its item.
    r("key rename", "d(\"a\") = 1\nd.Key(\"a\") = \"b\"\nT.Log d.Exists(\"a\"), d(\"b\")", "False 1");
    // (RemoveAll breaks the reference cycle: objects are reference counted.)
    r("objects as items", "Set d(\"o\") = d\nT.Log TypeName(d(\"o\")), d(\"o\") Is d\nd.RemoveAll", "Dictionary True");
}

void BuiltinFunctions::dictionary()
{
    QFETCH(QString, script);
    QFETCH(QString, expected);
    QCOMPARE(run(script), expected);
}

QTEST_GUILESS_MAIN(BuiltinFunctions)
#include "tst_BuiltinFunctions.moc"
