// Statements, procedures, classes, errors and On Error flows.

#include "ScriptTestSupport.h"

#include <QTest>

using namespace ScriptTest;

// Each _data slot adds rows pairing a script with its expected text, and the matching slot runs
// the script and compares the two. As the expected strings show, T.Log lines are joined with |,
// the arguments of one T.Log are joined with spaces, and an untrapped runtime error appears as
// "error" followed by its number.
class Statements : public QObject
{
    Q_OBJECT

private slots:
    void controlFlow_data();
    void controlFlow();
    void procedures_data();
    void procedures();
    void classes_data();
    void classes();
    void runtimeErrors_data();
    void runtimeErrors();
    void onErrorFlows_data();
    void onErrorFlows();
    void compileErrors_data();
    void compileErrors();
    void dynamicCode_data();
    void dynamicCode();
};

// Used by every table whose slot fetches script and expected. compileErrors_data declares its own
// columns instead.
static void addColumns()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
}

// QTest requires the columns to exist before rows are added, so each _data slot calls addColumns
// before the first row.
static void row(const char *name, const char *script, const char *expected)
{
    QTest::newRow(name) << QString::fromUtf8(script) << QString::fromUtf8(expected);
}

void Statements::controlFlow_data()
{
    addColumns();
    row("block if", "x = 5\nIf x > 3 Then\n T.Log \"big\"\nElseIf x > 1 Then\n T.Log \"mid\"\nElse\n T.Log \"small\"\nEnd If", "big");
    row("elseif", "x = 2\nIf x > 3 Then\n T.Log \"big\"\nElseIf x > 1 Then\n T.Log \"mid\"\nElse\n T.Log \"small\"\nEnd If", "mid");
    // Everything after Then up to Else on one line belongs to the Then branch, so a and b both
    // log. The next line runs either way.
    row("single-line if", "x = 1\nIf x = 1 Then T.Log \"a\" : T.Log \"b\" Else T.Log \"c\"\nT.Log \"d\"", "a|b|d");
    row("single-line else", "x = 2\nIf x = 1 Then T.Log \"a\" : T.Log \"b\" Else T.Log \"c\" : T.Log \"e\"\nT.Log \"d\"", "c|e|d");
    // A trailing End If on a single-line If is accepted and closes only that If.
    row("single-line if with end if", "x = 2\nIf x = 1 Then T.Log \"a\" Else T.Log \"b\" End If\nIf x = 2 Then T.Log \"c\" End If", "b|c");
    // Null as a condition takes the Else branch instead of raising an error, while in the next row
    // the string "True" counts as true.
    row("if null is false", "If Null Then T.Log \"t\" Else T.Log \"f\"", "f");
    row("if string condition", "If \"True\" Then T.Log \"t\"", "t");
    // After the loop ends, the counter is one step past the bound: 1, 2, 3, then 4.
    row("for", "For i = 1 To 3 : T.Log i : Next\nT.Log i", "1|2|3|4");
    row("for step", "For i = 10 To 1 Step -4 : T.Log i : Next", "10|6|2");
    row("for fractional step", "For x = 0 To 1 Step 0.5 : T.Log x : Next", "0|0.5|1");
    // n is read once when the loop starts, so setting it to 10 in the body still ends the loop
    // after i = 2.
    row("for bounds evaluated once", "n = 2\nFor i = 1 To n : n = 10 : T.Log i : Next", "1|2");
    // With the start above the end and the default step of 1, the body never runs, but i is still
    // assigned the start value 5.
    row("for no iterations", "For i = 5 To 1 : T.Log i : Next\nT.Log i", "5");
    row("exit for", "For i = 1 To 10\n If i = 3 Then Exit For\nNext\nT.Log i", "3");
    row("nested exit for", "For i = 1 To 2\n For j = 1 To 5\n  If j = 2 Then Exit For\n Next\n T.Log i & j\nNext", "12|22");
    row("for each array", "For Each v In Array(\"a\", 1, Null) : T.Log v : Next", "a|1|Null");
    // Elements are visited with the first index varying fastest: a(0,0), a(1,0), a(0,1), a(1,1).
    // That is why the assignments in that order produce 1 to 4.
    row("for each 2d array", "Dim a(1, 1)\na(0, 0) = 1 : a(1, 0) = 2 : a(0, 1) = 3 : a(1, 1) = 4\nFor Each v In a : T.Log v : Next", "1|2|3|4");
    row("for each not a collection", "For Each v In 5 : Next", "error 451");
    row("do while", "i = 0\nDo While i < 3\n i = i + 1\nLoop\nT.Log i", "3");
    row("do until", "i = 0\nDo Until i >= 3\n i = i + 1\nLoop\nT.Log i", "3");
    // The test comes after Loop, so the body runs once even though 10 < 3 is false from the start.
    row("do loop while runs once", "i = 10\nDo\n i = i + 1\nLoop While i < 3\nT.Log i", "11");
    row("do loop until", "i = 0\nDo\n i = i + 2\nLoop Until i > 5\nT.Log i", "6");
    row("exit do", "Do\n i = i + 1\n If i = 4 Then Exit Do\nLoop\nT.Log i", "4");
    row("while wend", "i = 0\nWhile i < 4\n i = i + 1\nWend\nT.Log i", "4");
    row("select case", "x = \"b\"\nSelect Case x\n Case \"a\" : T.Log 1\n Case \"b\", \"c\" : T.Log 2\n Case Else : T.Log 3\nEnd Select", "2");
    row("select case else", "Select Case 9\n Case 1\n  T.Log 1\n Case Else\n  T.Log \"else\"\nEnd Select", "else");
    row("select case first match", "Select Case 1\n Case 1 : T.Log \"a\"\n Case 1 : T.Log \"b\"\nEnd Select", "a");
    row("select case expressions", "y = 4\nSelect Case y * 2\n Case y + 4 : T.Log \"eight\"\nEnd Select", "eight");
    // Case Null does not match Null, because a comparison with Null is not True, so Case Else
    // runs.
    row("select case null", "Select Case Null\n Case Null : T.Log \"n\"\n Case Else : T.Log \"e\"\nEnd Select", "e");
    row("with", "Set d = CreateObject(\"Scripting.Dictionary\")\nWith d\n .Add \"k\", 1\n T.Log .Count, .Item(\"k\")\nEnd With", "1 1");
    // The inner With b redirects the leading dot only until its End With. The outer .Count then
    // refers to a again and gives 1, while b holds 2.
    row("nested with", "Set a = CreateObject(\"Scripting.Dictionary\")\nSet b = CreateObject(\"Scripting.Dictionary\")\n"
                       "With a\n .Add 1, 1\n With b\n  .Add 1, 1 : .Add 2, 2\n End With\n T.Log .Count\nEnd With\nT.Log b.Count", "1|2");
    row("line continuation", "x = 1 + _\n    2\nT.Log x", "3");
    row("comments", "' c\nx = 1 ' c\nRem c\nx = x + 1 : Rem c\nT.Log x", "2");
    row("dim arrays", "Dim a(2), b(1, 2)\na(2) = \"x\" : b(1, 2) = \"y\"\nT.Log UBound(a), UBound(b, 2), a(2), b(1, 2)", "2 2 x y");
    row("redim preserve", "ReDim a(1)\na(0) = \"p\"\nReDim Preserve a(3)\nT.Log UBound(a), a(0)", "3 p");
    row("redim clears", "ReDim a(1)\na(0) = \"p\"\nReDim a(2)\nT.Log IsEmpty(a(0))", "True");
    // Preserve may change only the last dimension, so growing the first dimension of a 2-D array
    // fails with error 9.
    row("redim preserve only last dim", "ReDim a(1, 1)\nReDim Preserve a(2, 1)", "error 9");
    // An array given bounds in Dim is fixed, so ReDim on it fails with error 10. In the next row,
    // Dim a() is an array with no bounds yet, so UBound fails with error 9.
    row("redim fixed array", "Dim a(2)\nReDim a(3)", "error 10");
    row("dynamic array before redim", "Dim a()\nT.Log IsArray(a)\nx = UBound(a)", "True|error 9");
    // Erase on a fixed array empties each element but keeps the bounds, so UBound stays 2. On a
    // ReDim array it drops the storage, so UBound then fails with error 9.
    row("erase", "Dim a(2)\na(0) = 1\nErase a\nT.Log IsEmpty(a(0)), UBound(a)\nReDim b(2)\nErase b\nx = UBound(b)", "True 2|error 9");
    row("arrays copy on assignment", "a = Array(1, 2)\nb = a\nb(0) = 9\nT.Log a(0), b(0)", "1 9");
    row("subscript out of range", "Dim a(2)\na(3) = 1", "error 9");
    // Writing through a(1)(0) changes the element held in a, while b copied a(1) earlier and keeps
    // 3. The second part uses three levels of indexing as an assignment target.
    row("nested array element assignment", "a = Array(Array(1, 2), Array(3, 4))\nb = a(1)\na(1)(0) = 9\nT.Log a(1)(0), b(0)\n"
                                            "Dim m(0)\nm(0) = Array(Array(0, 0))\nm(0)(0)(1) = 7\nT.Log m(0)(0)(1)", "9 3|7");
    row("const", "Const A = 5, B = \"x\"\nT.Log A, B, TypeName(A)", "5 x Integer");
    row("const negative", "Const N = -1\nT.Log N", "-1");
    row("assign to const", "Const A = 5\nA = 6", "error 501");
    row("keyword member names", "Set re = New RegExp\nre.Global = True\nT.Log re.Global", "True");
    // Step, Error, Explicit and Default act as keywords only in some positions, so they remain
    // valid variable names: 1 + 2 + 3 + 4 = 10.
    row("contextual words as names", "Dim Step, Error, Explicit, Default\nStep = 1 : Error = 2 : Explicit = 3 : Default = 4\n"
                                     "T.Log Step + Error + Explicit + Default", "10");
    row("bracketed identifier", "[my var] = 3\nT.Log [my var]", "3");
    row("implicit variable is empty", "T.Log IsEmpty(undeclared), TypeName(undeclared)", "True Empty");
    // &h and &o start hex and octal literals, yet & followed by a name starting with h or o must
    // still concatenate.
    row("ampersand before names starting h or o", "hostName = \"h\" : objName = \"o\"\nT.Log \"id=\" &hostName, \"x\" &objName", "id=h xo");
    // A radix literal ends at the first character that is not a digit of its base. So &h01or&h02
    // is 1 Or 2 = 3, &HCor&H3 is 12 Or 3 = 15, and &o7Xor&o1 is 7 Xor 1 = 6.
    row("radix literal before operator word", "T.Log &h01or&h02, &HCor&H3, &o7Xor&o1", "3 15 6");
    row("comparison spellings", "T.Log 1 =< 2, 2 => 1, 1 >< 2, 2 =< 1", "True True True False");
    // Not may begin a comparison operand. x = Not -1 compares 0 with Not -1, which is 0. 5 > Not 7
    // compares 5 with -8.
    row("not as comparison operand", "x = 0\nT.Log x = Not -1, 5 > Not 7", "True True");
    row("statement after elseif then", "x = 2\nIf x = 1 Then\n T.Log 1\nElseIf x = 2 Then T.Log 2\n T.Log 3\nEnd If", "2|3");
    row("statement after case", "Select Case 2\nCase 1 T.Log 1\nCase 2 T.Log 2\nCase Else T.Log 3\nEnd Select", "2");
    // A colon right after Then leaves the rest of the line empty, so the If still opens a block
    // that End If closes.
    row("then colon opens a block", "If 1 = 1 Then :\n T.Log \"a\"\nEnd If\nT.Log \"b\"", "a|b");
    row("end if after a statement", "If 1 = 1 Then\n T.Log \"a\" End If\nT.Log \"b\"", "a|b");
    // After a continuation, d followed by .Count still reads as d.Count. The second continuation
    // begins a bare .Item, which uses the With target d.
    row("continued member access in with", "Set d = CreateObject(\"Scripting.Dictionary\")\nd.Add \"k\", 1\n"
                                             "With d\n x = d _\n  .Count\n T.Log x, _\n  .Item(\"k\")\nEnd With", "1 1");
}

void Statements::controlFlow()
{
    QFETCH(QString, script);
    QFETCH(QString, expected);
    QCOMPARE(run(script), expected);
}

void Statements::procedures_data()
{
    addColumns();
    row("function result", "Function Add(a, b)\n Add = a + b\nEnd Function\nT.Log Add(2, 3)", "5");
    row("function without assignment", "Function F()\nEnd Function\nT.Log IsEmpty(F())", "True");
    row("recursion", "Function Fact(n)\n If n <= 1 Then Fact = 1 Else Fact = n * Fact(n - 1)\nEnd Function\nT.Log Fact(10)", "3628800");
    row("byref default", "Sub Inc(n)\n n = n + 1\nEnd Sub\nx = 1\nInc x\nT.Log x", "2");
    row("byval", "Sub Inc(ByVal n)\n n = n + 1\nEnd Sub\nx = 1\nInc x\nT.Log x", "1");
    // Parentheses around a lone argument make it an expression, so the Sub gets a copy and x stays
    // 1. In the next row, Call passes x by reference.
    row("parentheses pass by value", "Sub Inc(n)\n n = n + 1\nEnd Sub\nx = 1\nInc (x)\nT.Log x", "1");
    row("call passes by reference", "Sub Inc(n)\n n = n + 1\nEnd Sub\nx = 1\nCall Inc(x)\nT.Log x", "2");
    row("function call byref", "Function Inc(n)\n n = n + 1\n Inc = n\nEnd Function\nx = 1\ny = Inc(x)\nT.Log x, y", "2 2");
    // x + 0 is an expression, not a variable, so the Sub cannot write back to x.
    row("expression argument by value", "Sub Inc(n)\n n = n + 1\nEnd Sub\nx = 1\nInc x + 0\nT.Log x", "1");
    row("array element byref", "Sub Inc(n)\n n = n + 1\nEnd Sub\na = Array(1, 2)\nInc a(1)\nT.Log a(1)", "3");
    // ReDim of a while its element a(0) is passed by reference into S fails with error 10.
    row("redim while element passed", "Sub S(n)\n ReDim a(5)\nEnd Sub\nReDim a(2)\nS a(0)", "error 10");
    // (1) + 1 is parsed as the first argument expression, not as a parenthesised argument list, so
    // a is 2.
    row("first argument parenthesised", "Sub S(a, b)\n T.Log a, b\nEnd Sub\nS (1) + 1, 2", "2 2");
    row("exit sub", "Sub S\n T.Log 1\n Exit Sub\n T.Log 2\nEnd Sub\nS", "1");
    row("exit function keeps result", "Function F\n F = 7\n Exit Function\n F = 8\nEnd Function\nT.Log F", "7");
    row("locals are local", "x = 1\nSub S\n Dim x\n x = 2\nEnd Sub\nS\nT.Log x", "1");
    row("globals visible in procedures", "x = 1\nSub S\n x = 2\nEnd Sub\nS\nT.Log x", "2");
    // Assigning an undeclared name inside a procedure creates a local, so the global y stays
    // Empty.
    row("undeclared in procedure is local", "Sub S\n y = 5\nEnd Sub\nS\nT.Log IsEmpty(y)", "True");
    // A call may appear before the Function it names is defined.
    row("procedures declared later", "T.Log Later(2)\nFunction Later(n)\n Later = n * 2\nEnd Function", "4");
    row("call sub without parentheses", "Sub S(a, b)\n T.Log a & b\nEnd Sub\nS \"x\", \"y\"", "xy");
    // A trailing comma leaves the omitted argument Empty instead of raising an error.
    row("missing argument", "Sub S(a, b)\n T.Log IsEmpty(b)\nEnd Sub\nS 1,", "True");
    row("wrong argument count", "Sub S(a)\nEnd Sub\nS 1, 2", "error 450");
    row("function name as value", "Function F\n F = 1\n F = F + 1\nEnd Function\nT.Log F()", "2");
    row("getref", "Function Twice(x)\n Twice = x * 2\nEnd Function\nSet f = GetRef(\"Twice\")\nT.Log f(21)", "42");
    row("getref as a statement", "Sub Hello\n T.Log \"hi\"\nEnd Sub\nSet h = GetRef(\"Hello\")\nh\nCall h()", "hi|hi");
    row("one-line function", "Function Dbl(a) Dbl = a * 2 : End Function\nT.Log Dbl(4)", "8");
    row("end sub after a statement", "Sub S : T.Log \"s\" End Sub\nS", "s");
    // A Sub inside a branch that never runs is still defined and callable.
    row("sub inside if block", "If False Then\n Sub S\n  T.Log \"s\"\n End Sub\nEnd If\nS", "s");
    // With two definitions of the same name, the call runs the later one. With ExecuteGlobal, the
    // new body applies only to calls made after it runs, so the first call still logs 1.
    row("procedure defined twice", "Sub A : T.Log 1 : End Sub\nSub A : T.Log 2 : End Sub\nA", "2");
    row("procedure redefined by executeglobal", "Sub A : T.Log 1 : End Sub\nA\nExecuteGlobal \"Sub A : T.Log 2 : End Sub\"\nA", "1|2");
    // (f)(21) calls the procedure held in f. As a statement, (f)(1) runs with its result
    // discarded, so only 42 is logged.
    row("parenthesised call target", "Function Twice(x)\n Twice = x * 2\nEnd Function\nSet f = GetRef(\"Twice\")\nT.Log (f)(21)\n(f)(1)", "42");
    row("set function result", "Function Make\n Set Make = CreateObject(\"Scripting.Dictionary\")\nEnd Function\nT.Log TypeName(Make())", "Dictionary");
}

void Statements::procedures()
{
    QFETCH(QString, script);
    QFETCH(QString, expected);
    QCOMPARE(run(script), expected);
}

void Statements::classes_data()
{
    addColumns();
    // Prefix for the r rows. Class_Initialize sets m_n to 10 and logs init, and Class_Terminate
    // logs term, so each expected string frames the test's own output with init and term.
    const char *counter =
        "Class Counter\n"
        " Private m_n\n"
        " Public Name\n"
        " Private Sub Class_Initialize : m_n = 10 : T.Log \"init\" : End Sub\n"
        " Private Sub Class_Terminate : T.Log \"term\" : End Sub\n"
        " Public Property Get Value : Value = m_n : End Property\n"
        " Public Property Let Value(v) : m_n = v : End Property\n"
        " Public Sub Bump(by) : m_n = m_n + by : End Sub\n"
        " Public Function Twice : Twice = Value * 2 : End Function\n"
        "End Class\n";
    // r prepends counter to the body. Rows added with row define their own classes instead.
    const auto r = [&](const char *name, const char *body, const char *expected) {
        QTest::newRow(name) << QString::fromUtf8(counter) + QString::fromUtf8(body) << QString::fromUtf8(expected);
    };
    // c.Value = 3 goes through Property Let, Bump adds 2, and Twice reads Value, giving "5 10".
    // term is logged when c is released at the end of the run.
    r("initialize and properties", "Set c = New Counter\nc.Value = 3\nc.Bump 2\nT.Log c.Value, c.Twice", "init|5 10|term");
    r("terminate on last release", "Set c = New Counter\nSet c = Nothing\nT.Log \"after\"", "init|term|after");
    // Setting c to Nothing drops only one reference. d still holds the object, so term comes after
    // d.Value is logged.
    r("shared references", "Set c = New Counter\nSet d = c\nd.Bump 1\nSet c = Nothing\nT.Log d.Value", "init|11|term");
    r("public field", "Set c = New Counter\nc.Name = \"n\"\nT.Log c.Name", "init|n|term");
    // The private field is not reachable from outside, which gives error 438. The object is still
    // terminated after the error stops the run.
    r("private member hidden", "Set c = New Counter\nx = c.m_n", "init|error 438|term");
    r("unknown member", "Set c = New Counter\nc.Nope", "init|error 438|term");
    r("typename", "Set c = New Counter\nT.Log TypeName(c), IsObject(c), VarType(c)", "init|Counter True 9|term");
    // Assigning an object with no default member without Set fails with error 438.
    r("let without set", "Set c = New Counter\nx = c", "init|error 438|term");
    r("new unknown class", "Set x = New Nope", "error 506");
    r("set needs an object", "Set x = 1", "error 424");
    r("object required", "Dim o\no.Foo", "error 424");
    row("default property", "Class Box\n Private v\n Public Default Property Get Item(i) : Item = i * 10 : End Property\nEnd Class\n"
                            "Set b = New Box\nT.Log b(4), b.Item(5)", "40 50");
    // The default Property Get is used wherever the object is needed as a value: x gets 7, x + 1
    // is 8, and v & "" is "7".
    row("default value in expression", "Class V\n Public Default Property Get Value : Value = 7 : End Property\nEnd Class\n"
                                       "Set v = New V\nx = v\nT.Log x + 1, v & \"\"", "8 7");
    // VarType reports the type of the default value, 8 for the String "s", while TypeName still
    // names the class V.
    row("vartype of default property", "Class V\n Public Default Property Get Value : Value = \"s\" : End Property\nEnd Class\n"
                                       "Set v = New V\nT.Log VarType(v), TypeName(v)", "8 V");
    row("property set", "Class H\n Private o\n Public Property Set Obj(x) : Set o = x : End Property\n"
                        " Public Property Get Obj : Set Obj = o : End Property\nEnd Class\n"
                        "Set h = New H\nSet h.Obj = CreateObject(\"Scripting.Dictionary\")\nT.Log TypeName(h.Obj)", "Dictionary");
    row("me", "Class P\n Public N\n Public Function Self : Set Self = Me : End Function\nEnd Class\n"
              "Set p = New P\np.N = 3\nT.Log p.Self.N, p.Self Is p", "3 True");
    row("array field", "Class A\n Public Items(2)\nEnd Class\nSet a = New A\na.Items(1) = \"x\"\nT.Log a.Items(1)", "x");
    // Inside the method, the private field x hides the global x, which keeps its value.
    row("class members shadow globals", "x = \"global\"\nClass C\n Private x\n Public Sub S : x = \"member\" : T.Log x : End Sub\nEnd Class\n"
                                        "Set c = New C\nc.S\nT.Log x", "member|global");
    row("parameterless property indexed", "Class L\n Public Property Get List : List = Array(\"a\", \"b\") : End Property\nEnd Class\n"
                                          "Set l = New L\nT.Log l.List(1)", "b");
    // (New C).M 1 calls M as a statement and discards the result. In the second form, M logs m
    // before T.Log prints 30.
    row("new in parentheses", "Class C\n Public Function M(a) : M = a * 10 : T.Log \"m\" : End Function\nEnd Class\n"
                              "(New C).M 1\nT.Log (New C).M(3)", "m|m|30");
    row("end class after a statement", "Class E : Public V End Class\nSet e = New E\ne.V = 1\nT.Log e.V", "1");
    // k is released when S returns, so bye is logged before out.
    row("terminate order in sub", "Class K\n Private Sub Class_Terminate : T.Log \"bye\" : End Sub\nEnd Class\n"
                                  "Sub S\n Dim k : Set k = New K\n T.Log \"in\"\nEnd Sub\nS\nT.Log \"out\"", "in|bye|out");
}

void Statements::classes()
{
    QFETCH(QString, script);
    QFETCH(QString, expected);
    QCOMPARE(run(script), expected);
}

void Statements::runtimeErrors_data()
{
    addColumns();
    row("division by zero", "x = 1 / 0", "error 11");
    row("type mismatch", "x = \"a\" * 2", "error 13");
    // Without Option Explicit, calling an unknown name as a statement gives error 13. With Option
    // Explicit, the next two rows give 500.
    row("undefined function", "Foo 1", "error 13");
    row("option explicit", "Option Explicit\nDim a\na = 1\nb = 2", "error 500");
    row("option explicit call", "Option Explicit\nFoo", "error 500");
    row("invalid use of null", "x = CLng(Null)", "error 94");
    row("err.raise", "Err.Raise 1234", "error 1234");
    row("overflow", "x = CInt(40000)", "error 6");
    row("dictionary duplicate", "Set d = CreateObject(\"Scripting.Dictionary\")\nd.Add 1, 1\nd.Add 1, 1", "error 457");
    row("create unknown object", "Set o = CreateObject(\"No.Such\")", "error 429");
    // Unbounded recursion must end in an ordinary script error, 28.
    row("stack overflow", "Sub R\n R\nEnd Sub\nR", "error 28");
    row("run stops at the error", "T.Log 1\nx = 1 / 0\nT.Log 2", "1|error 11");
    // Rows that start with T.Log 1 show that the error is raised at run time, after the earlier
    // statements have run.
    row("assign to me", "Class C\n Sub S : Me = 1 : End Sub\nEnd Class\nT.Log 1\nSet c = New C\nc.S", "1|error 501");
    row("set a parenthesised value", "T.Log 1\nSet (1) = Nothing", "1|error 501");
    row("erase a non-array", "Dim a\nErase a", "error 13");
}

void Statements::runtimeErrors()
{
    QFETCH(QString, script);
    QFETCH(QString, expected);
    QCOMPARE(run(script), expected);
}

void Statements::onErrorFlows_data()
{
    addColumns();
    // For errors raised by the engine, Err.Source is the fixed text "Microsoft VBScript runtime
    // error".
    row("resume next", "On Error Resume Next\nx = 1 / 0\nT.Log Err.Number, Err.Description, Err.Source\nT.Log \"after\"",
        "11 Division by zero Microsoft VBScript runtime error|after");
    row("clear", "On Error Resume Next\nx = 1 / 0\nErr.Clear\nT.Log Err.Number, Err.Description = \"\"", "0 True");
    // On Error GoTo 0 clears Err as well as turning trapping off, so Err.Number reads 0 and the
    // next division stops the script.
    row("goto 0 restores", "On Error Resume Next\nx = 1 / 0\nOn Error GoTo 0\nT.Log Err.Number\nx = 1 / 0\nT.Log \"no\"", "0|error 11");
    // An error in a Sub without its own handler abandons the rest of that Sub. Execution resumes
    // in the caller at the statement after the call.
    row("error in callee returns to caller", "Sub Fail\n T.Log \"in\"\n x = 1 / 0\n T.Log \"not reached\"\nEnd Sub\n"
                                             "On Error Resume Next\nFail\nT.Log Err.Number", "in|11");
    // Inner has no handler, so its remaining line is skipped, and Outer continues with Err.Number
    // set to 11.
    row("handler is per procedure", "Sub Inner\n x = 1 / 0\n T.Log \"inner continues\"\nEnd Sub\n"
                                    "Sub Outer\n On Error Resume Next\n Inner\n T.Log \"outer\", Err.Number\nEnd Sub\nOuter", "outer 11");
    row("callee handler", "Sub S\n On Error Resume Next\n x = 1 / 0\n T.Log \"s\", Err.Number\nEnd Sub\nS\nT.Log \"main\"", "s 11|main");
    // Under Resume Next, an error in an If condition continues into the Then branch, not the Else.
    row("error in if condition enters the block",
        "On Error Resume Next\nIf 1 / 0 = 1 Then\n T.Log \"then\"\nElse\n T.Log \"else\"\nEnd If\nT.Log Err.Number", "then|11");
    // vbObjectError + 1 = -2147221504 + 1 = -2147221503.
    row("raise with source and description", "On Error Resume Next\nErr.Raise vbObjectError + 1, \"Mine\", \"Custom\"\n"
                                             "T.Log Err.Number, Err.Source, Err.Description", "-2147221503 Mine Custom");
    row("raise known number", "On Error Resume Next\nErr.Raise 9\nT.Log Err.Description", "Subscript out of range");
    row("raise unknown number", "On Error Resume Next\nErr.Raise 1000\nT.Log Err.Description", "Unknown runtime error");
    row("err default member", "On Error Resume Next\nx = 1 / 0\nT.Log Err", "11");
    // Executing On Error Resume Next again resets Err.Number to 0.
    row("on error clears err", "On Error Resume Next\nx = 1 / 0\nOn Error Resume Next\nT.Log Err.Number", "0");
    row("method error trapped", "On Error Resume Next\nSet d = CreateObject(\"Scripting.Dictionary\")\nd.Remove \"x\"\n"
                                "T.Log Err.Number", "32811");
    row("class error trapped", "Class C\n Sub Boom : Err.Raise 5 : End Sub\nEnd Class\nOn Error Resume Next\nSet c = New C\nc.Boom\n"
                               "T.Log Err.Number", "5");
    // Raising with only a number keeps the Source and Description left by the previous raise when
    // Err was not cleared in between.
    row("raise again keeps source and description", "On Error Resume Next\nErr.Raise 1000, \"Src\", \"Desc\"\nErr.Raise 1001\n"
                                                    "T.Log Err.Number, Err.Source, Err.Description", "1001 Src Desc");
    // As the expected values show, raising a 32-bit value reports a small number in Err.Number.
    // Err.Clear between the raises keeps each result independent.
    row("raise an hresult", "On Error Resume Next\nErr.Raise &H8007000E\nT.Log Err.Number, Err.Description\nErr.Clear\n"
                            "Err.Raise &H800A0009\nT.Log Err.Number\nErr.Clear\nErr.Raise &H80070057\nT.Log Err.Number", "7 Out of memory|9|5");
    // Err.Clear in each iteration resets the number, so only i = 2, which divides by zero, reports
    // 11.
    row("errors in loops", "On Error Resume Next\nFor i = 1 To 3\n x = 1 / (i - 2)\n T.Log i, Err.Number\n Err.Clear\nNext",
        "1 0|2 11|3 0");
}

void Statements::onErrorFlows()
{
    QFETCH(QString, script);
    QFETCH(QString, expected);
    QCOMPARE(run(script), expected);
}

void Statements::compileErrors_data()
{
    // These rows check the error number and line recorded by RecordingHost rather than the logged
    // text, so they need different columns.
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("line");
    const auto r = [](const char *name, const char *script, int number, int line) {
        QTest::newRow(name) << QString::fromUtf8(script) << number << line;
    };
    r("missing end if", "If x Then\n y = 1\n", 1014, 3);
    r("missing then", "If x\n y = 1\nEnd If", 1017, 1);
    r("expected expression", "x = \n", 1023, 1);
    r("unterminated string", "x = 1\nx = \"abc\n", 1033, 2);
    r("invalid character", "x = 1 $ 2", 1032, 1);
    r("missing next", "For i = 1 To 2\n x = 1\n", 1020, 3);
    r("missing loop", "Do\n x = 1\n", 1019, 3);
    r("missing wend", "While x\n", 1018, 2);
    // A Sub call statement with parentheses around two arguments is a compile error, unlike the
    // single-argument form in procedures_data.
    r("parentheses on sub call", "Sub S(a, b)\nEnd Sub\nS(1, 2)", 1044, 3);
    r("sub inside sub", "Sub A\n Sub B\n End Sub\nEnd Sub", 1002, 2);
    r("name redefined", "Dim a\nDim a", 1041, 2);
    r("exit outside loop", "Exit Do", 1039, 1);
    r("loop without do", "Loop", 1038, 1);
    r("next without for", "x = 1\nNext", 1055, 2);
    r("end with", "With x\n", 1014, 2);
    r("expected end of statement", "x = 1 2", 1025, 1);
    r("option explicit not first", "x = 1\nOption Explicit", 1042, 2);
    r("reserved word as variable", "Dim Class", 1010, 1);
    r("reserved word as constant", "Const Empty = 1", 1010, 1);
    r("reserved word as procedure", "Sub Loop\nEnd Sub", 1010, 1);
    r("reserved word in expression", "x = Then", 1023, 1);
    r("unused reserved word as variable", "Dim Type", 1010, 1);
    r("unused reserved word in expression", "x = Integer", 1023, 1);
    // EndIf written as one word is not End If, so it is rejected as a statement.
    r("unused reserved word as statement", "x = 1\nEndIf", 1024, 2);
    r("get is reserved", "Dim Get", 1010, 1);
    r("preserve is reserved", "Preserve = 1", 1024, 1);
    r("me outside a class", "x = Me", 1037, 1);
    r("erase an element", "Dim a(1)\nErase a(0)", 1025, 2);
    r("erase two arrays", "Dim a(1), b(1)\nErase a, b", 1025, 2);
    r("erase without a name", "Erase", 1010, 1);
    // Case ranges written with To are rejected at the To.
    r("case to", "Select Case x\n Case 1 To 5\nEnd Select", 1025, 2);
}

void Statements::compileErrors()
{
    QFETCH(QString, script);
    QFETCH(int, number);
    QFETCH(int, line);
    RecordingHost host;
    Engine engine(&host);
    // A compile failure must make execute return false and reach the host as exactly one error.
    // That error must be marked compileError and carry the row's number and line.
    QVERIFY(!engine.execute(script));
    QCOMPARE(host.errors.size(), 1);
    const ScriptErrorInfo &e = host.errors.first();
    QVERIFY(e.compileError);
    QCOMPARE(e.source, QStringLiteral("Microsoft VBScript compilation error"));
    QCOMPARE(e.number, number);
    QCOMPARE(e.line, line);
}

void Statements::dynamicCode_data()
{
    addColumns();
    row("execute global", "ExecuteGlobal \"Function Sq(x) : Sq = x * x : End Function\"\nT.Log Sq(4)", "16");
    // Execute runs in the current scope, so it updates the local v of S: 1 + 41 = 42.
    row("execute sees locals", "Sub S\n Dim v\n v = 1\n Execute \"v = v + 41\"\n T.Log v\nEnd Sub\nS", "42");
    // Inside Eval, = is a comparison, not an assignment, so Eval("x = 6") yields True.
    row("eval", "x = 6\nT.Log Eval(\"x * 7\"), Eval(\"x = 6\")", "42 True");
    row("eval in procedure", "Function F(a)\n F = Eval(\"a + 1\")\nEnd Function\nT.Log F(1)", "2");
    row("rnd zero repeats the last number", "x = Rnd\ny = Rnd(0)\nT.Log x = y", "True");
    // Rnd -1 followed by Randomize with the same seed restarts the same sequence, so both draws
    // are equal.
    row("randomize with a seed repeats", "Rnd -1\nRandomize 7\na = Rnd\nRnd -1\nRandomize 7\nb = Rnd\nT.Log a = b", "True");
    // Compile errors inside Execute can be trapped at run time, and they carry the compilation
    // error source text.
    row("execute syntax error is trappable", "On Error Resume Next\nExecute \"x = \"\nT.Log Err.Number, Err.Source", "1023 Microsoft VBScript compilation error");
    row("execute reports syntax error", "On Error Resume Next\nExecute \"On Error Foo\"\nT.Log Err.Number, Err.Description, Err.Source",
        "1002 Syntax error Microsoft VBScript compilation error");
    row("executeglobal syntax error", "On Error Resume Next\nExecuteGlobal \"Sub\"\nT.Log Err.Number, Err.Source", "1010 Microsoft VBScript compilation error");
    row("untrapped execute syntax error", "Execute \"x = \"\nT.Log 1", "error 1023");
    // Eval of a non-string returns it unchanged: Empty stays Empty, Null stays Null, and 5 + 1 is
    // 6.
    row("eval of a non-string", "T.Log TypeName(Eval(Empty)), Eval(Null), Eval(5) + 1", "Empty Null 6");
    // A conversion function can be invoked with Call; its result is discarded.
    row("call a conversion as a statement", "Call CByte(1)\nT.Log \"ok\"", "ok");
}

void Statements::dynamicCode()
{
    QFETCH(QString, script);
    QFETCH(QString, expected);
    QCOMPARE(run(script), expected);
}

QTEST_GUILESS_MAIN(Statements)
#include "tst_Statements.moc"
