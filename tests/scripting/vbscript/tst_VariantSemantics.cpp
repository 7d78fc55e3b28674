// Variant typing, conversions and operators, pinned to VBScript's answers.

#include "ScriptTestSupport.h"

#include <QTest>

using namespace ScriptTest;

// Each row passes one expression to eval. The expected strings give the VBScript type name
// followed by the value, "Null" alone for Null, or "error" and its number.
class VariantSemantics : public QObject
{
    Q_OBJECT

private slots:
    void literalsAndConversions_data();
    void literalsAndConversions();
    void arithmetic_data();
    void arithmetic();
    void logic_data();
    void logic();
    void comparisons_data();
    void comparisons();
    void typeFunctions_data();
    void typeFunctions();
};

// The expression text is also the row's data tag, so a failure names the expression directly.
static void row(const char *expr, const char *expected)
{
    QTest::newRow(expr) << QString::fromUtf8(expr) << QString::fromUtf8(expected);
}

void VariantSemantics::literalsAndConversions_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    row("1", "Integer 1");
    row("32767", "Integer 32767");
    // Integer literals take the smallest type that holds them: 32767 stays Integer, 32768 becomes
    // Long. -32768 is Long because 32768 is read before the minus is applied.
    row("32768", "Long 32768");
    row("-32768", "Long -32768");
    // A literal beyond the Long range becomes Double.
    row("2147483648", "Double 2147483648");
    row("&HFF", "Integer 255");
    // Hex literals that fit in 16 bits are Integer and wrap to negative, so &HFFFF is -1. A
    // trailing & forces Long, so &HFFFF& is 65535.
    row("&HFFFF", "Integer -1");
    row("&H10000", "Long 65536");
    row("&HFFFFFFFF", "Long -1");
    row("&HFFFF&", "Long 65535");
    row("&O17", "Integer 15");
    row("1.5", "Double 1.5");
    row(".5", "Double 0.5");
    row("1E3", "Double 1000");
    row("\"a\"\"b\"", "String a\"b");
    // CInt rounds halves to even: 2.5 becomes 2, 3.5 becomes 4, and -2.5 becomes -2.
    row("CInt(2.5)", "Integer 2");
    row("CInt(3.5)", "Integer 4");
    row("CInt(-2.5)", "Integer -2");
    row("CInt(\" 12 \")", "Integer 12");
    row("CInt(32768)", "error 6");
    row("CInt(\"abc\")", "error 13");
    row("CInt(Null)", "error 94");
    row("CLng(1.5)", "Long 2");
    row("CLng(\"&HFF\")", "Long 255");
    row("CByte(255.5)", "error 6");
    row("CByte(\"7\")", "Byte 7");
    // Numeric strings may contain thousands separators.
    row("CDbl(\"1,234.5\")", "Double 1234.5");
    row("CDbl(\"1e3\")", "Double 1000");
    row("CDbl(\"\")", "error 13");
    row("CBool(\"True\")", "Boolean True");
    row("CBool(\"false\")", "Boolean False");
    // Any nonzero number converts to True, including fractions such as -0.5.
    row("CBool(-0.5)", "Boolean True");
    row("CBool(0)", "Boolean False");
    row("CBool(\"yes\")", "error 13");
    row("CBool(\"#TRUE#\")", "Boolean True");
    row("CBool(\"#false#\")", "Boolean False");
    row("CByte(True)", "Byte 255");
    row("CStr(True)", "String True");
    // CStr shows Doubles with 15 significant digits, rounding the last one, as 2/3 shows. It
    // switches to E notation at 1E15 and below 0.0001: 0.0001 stays plain, while 0.00001 becomes
    // 1E-05.
    row("CStr(1/3)", "String 0.333333333333333");
    row("CStr(2/3)", "String 0.666666666666667");
    row("CStr(1E15)", "String 1E+15");
    row("CStr(123456789012345)", "String 123456789012345");
    row("CStr(0.0001)", "String 0.0001");
    row("CStr(0.00001)", "String 1E-05");
    row("CStr(1.5E+300)", "String 1.5E+300");
    row("CStr(-1E-10)", "String -1E-10");
    // A Single converts with 7 significant digits.
    row("CStr(CSng(1/3))", "String 0.3333333");
    // Currency keeps four decimals: 1.23456 becomes 1.2346.
    row("CCur(1.23456)", "Currency 1.2346");
    row("CCur(\"2.5\") * 2", "Currency 5");
    row("CStr(Empty)", "String ");
    row("CStr(Null)", "error 94");
    row("CDate(\"1/2/2003\")", "Date 1/2/2003");
    // Dates print month/day/year with a 12-hour clock. A zero time part is left out, and a zero
    // date part shows only the time.
    row("#1/2/2003 13:04:05#", "Date 1/2/2003 1:04:05 PM");
    row("CDate(0)", "Date 12:00:00 AM");
    // 1.5 is one and a half days after day 0, giving 12/31/1899 at noon, so day 0 is 12/30/1899.
    row("CDate(1.5)", "Date 12/31/1899 12:00:00 PM");
    row("CDate(\"abc\")", "error 13");
    row("Hex(255)", "String FF");
    // Hex uses 16 bits for an Integer, so -1 is FFFF, and 32 bits for a Long, so -1 is FFFFFFFF.
    row("Hex(-1)", "String FFFF");
    row("Hex(CLng(-1))", "String FFFFFFFF");
    row("Hex(65535)", "String FFFF");
    row("Hex(Null)", "Null");
    row("Oct(8)", "String 10");
    // Int rounds toward minus infinity and Fix toward zero. Both return Double for Double or
    // string input but keep Integer for Integer input.
    row("Int(-2.5)", "Double -3");
    row("Fix(-2.5)", "Double -2");
    row("Int(\"3.7\")", "Double 3");
    row("Int(7)", "Integer 7");
    // Abs(-32768) does not fit in an Integer, so the result widens to Long.
    row("Abs(-32768)", "Long 32768");
    row("Abs(Null)", "Null");
    row("Sgn(-5.5)", "Integer -1");
    // Round also rounds halves to even. It returns Double for Double input but keeps the type of
    // Integer and Boolean input.
    row("Round(2.5)", "Double 2");
    row("Round(3.5)", "Double 4");
    row("Round(-2.5)", "Double -2");
    row("Round(1.2345, 2)", "Double 1.23");
    row("Round(7)", "Integer 7");
    row("Round(True)", "Boolean True");
    row("Sgn(Null)", "error 94");
    row("Sqr(16)", "Double 4");
    row("Sqr(-1)", "error 5");
    row("Log(0)", "error 5");
}

void VariantSemantics::literalsAndConversions()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    QCOMPARE(eval(expression), expected);
}

void VariantSemantics::arithmetic_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    row("1 + 1", "Integer 2");
    // Overflow widens the result type instead of raising an error: Integer becomes Long, and Long
    // becomes Double.
    row("32767 + 1", "Long 32768");
    row("2147483647 + 1", "Double 2147483648");
    row("-32768 - 1", "Long -32769");
    row("200 * 200", "Long 40000");
    row("True + True", "Integer -2");
    // + with a numeric operand converts the string and returns Double. With two strings it
    // concatenates.
    row("\"1\" + 1", "Double 2");
    row("\"1\" + \"1\"", "String 11");
    row("\"a\" & 1", "String a1");
    row("1 & 2", "String 12");
    row("\"abc\" + 1", "error 13");
    row("Null + 1", "Null");
    // & treats Null as an empty string unless both sides are Null.
    row("Null & \"a\"", "String a");
    row("Null & Null", "Null");
    // Empty acts as 0 beside a number and as "" beside a string.
    row("Empty + Empty", "Integer 0");
    row("Empty & Empty", "String ");
    row("Empty + \"x\"", "String x");
    row("5 / 2", "Double 2.5");
    row("4 / 2", "Double 2");
    row("5 \\ 2", "Integer 2");
    row("-5 \\ 2", "Integer -2");
    row("5.6 \\ 2", "Long 3");
    row("5 Mod 3", "Integer 2");
    row("-5 Mod 3", "Integer -2");
    row("5.5 Mod 2", "Long 0");
    row("2 ^ 10", "Double 1024");
    // A leading minus applies before ^: -2 ^ 2 is 4 and -3 ^ 2 is 9. But 1 - 3 ^ 2 is 1 - 9 = -8,
    // because that minus is subtraction.
    row("-2 ^ 2", "Double 4");
    row("-3 ^ 2", "Double 9");
    row("2 ^ -1", "Double 0.5");
    row("1 - 3 ^ 2", "Double -8");
    row("2 ^ -1", "Double 0.5");
    // ^ is evaluated left to right: (2 ^ 3) ^ 2 = 64.
    row("2 ^ 3 ^ 2", "Double 64");
    row("10 Mod 3 * 2", "Integer 4");
    row("7 \\ 2 * 3", "Integer 1");
    row("1 + 2 * 3", "Integer 7");
    row("1 / 0", "error 11");
    // 0 / 0 gives error 6, unlike 1 / 0, which gives 11.
    row("0 / 0", "error 6");
    row("1 \\ 0", "error 11");
    row("1 Mod 0", "error 11");
    // Byte arithmetic widens to Integer on overflow: 200 + 100 = 300, while 1 + 2 stays a Byte.
    row("CByte(200) + CByte(100)", "Integer 300");
    row("CByte(1) + CByte(2)", "Byte 3");
    row("CSng(1.5) + 1", "Single 2.5");
    // Single with Integer stays Single, but Single with Long becomes Double.
    row("CSng(1.5) + CLng(1)", "Double 2.5");
    row("CCur(1.5) * 2", "Currency 3");
    row("#1/1/2000# + 1", "Date 1/2/2000");
    // Date minus Date is a Double count of days. Date plus or minus a number stays a Date.
    row("#1/2/2000# - #1/1/2000#", "Double 1");
    row("#1/2/2000# - 1", "Date 1/1/2000");
    row("3 * \"2\"", "Double 6");
    row("-\"3\"", "Double -3");
    row("-Empty", "Integer 0");
    row("-True", "Integer 1");
    // & binds looser than +, so 2 + 3 = 5 is computed before the concatenation.
    row("\"1\" & 2 + 3", "String 15");
}

void VariantSemantics::arithmetic()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    QCOMPARE(eval(expression), expected);
}

void VariantSemantics::logic_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    row("Not 0", "Integer -1");
    row("Not True", "Boolean False");
    row("Not Null", "Null");
    // Not binds looser than =, so this is Not (1 = 2).
    row("Not 1 = 2", "Boolean True");
    row("True And False", "Boolean False");
    // And, Or and Xor are bitwise on integers: 1 And 3 = 1, 12 Or 3 = 15, and 5 Xor 3 = 6.
    row("1 And 3", "Integer 1");
    row("12 Or 3", "Integer 15");
    row("5 Xor 3", "Integer 6");
    row("True Eqv False", "Boolean False");
    row("False Imp True", "Boolean True");
    row("True Imp False", "Boolean False");
    // When the known operand alone decides the result, Null does not propagate: Null And False is
    // False and Null Or True is True.
    row("Null And False", "Boolean False");
    row("Null And True", "Null");
    row("Null Or True", "Boolean True");
    row("Null Or False", "Null");
    row("Null Xor True", "Null");
    // And binds tighter than Or, so this reads True Or (False And False).
    row("True Or False And False", "Boolean True");
    row("CLng(1) And 3", "Long 1");
    // Empty is an Integer 0 to the logical operators.
    row("Empty And Empty", "Integer 0");
    row("Empty Or True", "Integer -1");
    row("Empty Xor CByte(3)", "Integer 3");
    row("Empty Eqv Empty", "Integer -1");
    row("Empty Imp Empty", "Integer -1");
    // The result takes the wider operand type, so Empty with a Long gives a Long.
    row("Empty And CLng(5)", "Long 0");
    row("Empty And Null", "Integer 0");
    row("Empty Or Null", "Null");
    row("Not Empty", "Integer -1");
}

void VariantSemantics::logic()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    QCOMPARE(eval(expression), expected);
}

void VariantSemantics::comparisons_data()
{
    QTest::addColumn<QString>("expression");
    // setup runs before the expression, so operands can be variables rather than literals, and
    // that changes how mixed types compare.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("expected");
    const auto c = [](const char *e, const char *s, const char *x) {
        QTest::newRow(e) << QString::fromUtf8(e) << QString::fromUtf8(s) << QString::fromUtf8(x);
    };
    c("1 = 1.0", "", "Boolean True");
    c("\"a\" = \"A\"", "", "Boolean False");
    c("\"a\" < \"b\"", "", "Boolean True");
    // String comparison is case-sensitive and character by character: "10" < "9" because 1 sorts
    // before 9, and "B" sorts before "a".
    c("\"10\" < \"9\"", "", "Boolean True");
    c("\"B\" < \"a\"", "", "Boolean True");
    c("Null = Null", "", "Null");
    c("1 <> Null", "", "Null");
    // Empty equals both 0 and "", taking the type of the other side.
    c("Empty = 0", "", "Boolean True");
    c("Empty = \"\"", "", "Boolean True");
    c("True = -1", "", "Boolean True");
    c("#1/1/2000# < #1/2/2000#", "", "Boolean True");
    // A string variable against a numeric constant compares as numbers ...
    c("s = 10", "s = \"10\"", "Boolean True");
    c("s > 9", "s = \"10\"", "Boolean True");
    c("s = -1", "s = \"-1\"", "Boolean True");
    // ... a numeric variable against a string constant as strings ...
    c("n = \"10\"", "n = 10", "Boolean True");
    // ... and two variables of those kinds as number < string.
    c("s = n", "s = \"10\" : n = 10", "Boolean False");
    c("n < s", "s = \"1\" : n = 10", "Boolean True");
    c("s > n", "s = \"1\" : n = 10", "Boolean True");
    c("Nothing Is Nothing", "", "Boolean True");
    c("o Is p", "Set o = CreateObject(\"Scripting.Dictionary\") : Set p = o", "Boolean True");
    c("o Is Nothing", "Set o = CreateObject(\"Scripting.Dictionary\")", "Boolean False");
    // Is requires objects; with numbers it fails with error 424.
    c("1 Is 1", "", "error 424");
    // Two literals of different types compare as numbers.
    c("\"42\" = 42", "", "Boolean True");
    c("42 = \"42\"", "", "Boolean True");
    // When the string cannot be read as a number, the mixed comparison fails with error 13.
    c("\"abc\" = 5", "", "error 13");
}

void VariantSemantics::comparisons()
{
    QFETCH(QString, expression);
    QFETCH(QString, setup);
    QFETCH(QString, expected);
    QCOMPARE(eval(expression, setup), expected);
}

void VariantSemantics::typeFunctions_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    row("TypeName(Empty)", "String Empty");
    // Constants take the smallest type that holds them: vbMsgBoxHelpButton at 16384 is Integer,
    // while vbMsgBoxSetForeground at 65536 is Long.
    row("vbMsgBoxHelpButton", "Integer 16384");
    row("vbMsgBoxSetForeground", "Long 65536");
    row("vbMsgBoxRight", "Long 524288");
    row("vbMsgBoxRtlReading", "Long 1048576");
    row("vbGreen", "Long 65280");
    row("vbSystemModal", "Integer 4096");
    row("vbObjectError", "Long -2147221504");
    row("TypeName(Null)", "String Null");
    row("TypeName(Nothing)", "String Nothing");
    // Array() produces a Variant array: TypeName gives Variant(), and VarType gives 8204, which is
    // vbArray 8192 plus vbVariant 12.
    row("TypeName(Array())", "String Variant()");
    row("TypeName(CreateObject(\"Scripting.Dictionary\"))", "String Dictionary");
    row("TypeName(New RegExp)", "String IRegExp2");
    row("VarType(Array())", "Integer 8204");
    row("VarType(\"x\")", "Integer 8");
    row("VarType(1)", "Integer 2");
    row("VarType(CLng(1))", "Integer 3");
    row("VarType(CSng(1))", "Integer 4");
    row("VarType(1.5)", "Integer 5");
    row("VarType(CCur(1))", "Integer 6");
    row("VarType(Now)", "Integer 7");
    row("VarType(Nothing)", "Integer 9");
    row("VarType(True)", "Integer 11");
    row("VarType(CByte(1))", "Integer 17");
    row("VarType(Null)", "Integer 1");
    row("VarType(Empty)", "Integer 0");
    row("IsNumeric(\"12\")", "Boolean True");
    row("IsNumeric(\" 1.5e3 \")", "Boolean True");
    // IsNumeric accepts surrounding spaces, exponents and the &H prefix. Empty counts as numeric,
    // while "" and Null do not.
    row("IsNumeric(\"&H10\")", "Boolean True");
    row("IsNumeric(\"abc\")", "Boolean False");
    row("IsNumeric(\"\")", "Boolean False");
    row("IsNumeric(Empty)", "Boolean True");
    row("IsNumeric(Null)", "Boolean False");
    row("IsDate(\"1/2/2003\")", "Boolean True");
    // IsDate rejects dates that do not exist on the calendar, such as February 30.
    row("IsDate(\"2/30/2003\")", "Boolean False");
    row("IsDate(\"abc\")", "Boolean False");
    row("IsEmpty(Empty)", "Boolean True");
    row("IsEmpty(\"\")", "Boolean False");
    row("IsNull(Null)", "Boolean True");
    row("IsObject(Nothing)", "Boolean True");
    row("IsArray(Array(1))", "Boolean True");
    row("vbCrLf = Chr(13) & Chr(10)", "Boolean True");
    row("vbTrue", "Integer -1");
    row("vbObjectError", "Long -2147221504");
    // vbRed, at 255, fits in an Integer, unlike vbGreen at 65280, which is Long.
    row("vbRed", "Integer 255");
    row("ScriptEngine", "String VBScript");
}

void VariantSemantics::typeFunctions()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    QCOMPARE(eval(expression), expected);
}

QTEST_GUILESS_MAIN(VariantSemantics)
#include "tst_VariantSemantics.moc"
