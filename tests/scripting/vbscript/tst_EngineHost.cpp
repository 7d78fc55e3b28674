// The engine's host interface: named items, argument passing to host
// objects, procedure calls, error reports, time limits.

#include "ScriptTestSupport.h"

#include <QTest>
#include <QThread>

#include <stdexcept>

using namespace ScriptTest;

namespace {

// A host object that records how it was used.
class Probe : public Dispatch
{
public:
    QString typeName() const override { return QStringLiteral("Probe"); }
    // Lowercases the name before looking it up in a fixed table, so member lookup ignores case,
    // and any name not in the table gives DispIdUnknown. The table holds the names "if", "rem" and
    // "end" so a script can use them as member names after a dot.
    DispId memberId(const QString &name) override
    {
        // Built once on the first call and shared by every Probe; C++ makes that first
        // initialisation thread-safe.
        static const QHash<QString, DispId> ids = {
            {QStringLiteral("setarg"), 0xC9}, {QStringLiteral("count"), 0xCA}, {QStringLiteral("prop"), 0xCB},
            {QStringLiteral("if"), 0xCC}, {QStringLiteral("fail"), 0xCD}, {QStringLiteral("crash"), 0xCE},
            {QStringLiteral("rem"), 0xCF}, {QStringLiteral("keep"), 0xD0}, {QStringLiteral("end"), 0xD1},
        };
        return ids.value(name.toLower(), DispIdUnknown);
    }
    // Records the id and kind before dispatching, so a test can see what the engine asked for even
    // when the member then throws.
    Variant invoke(DispId id, InvokeKind kind, Arguments &args) override
    {
        lastId = id;
        lastKind = kind;
        switch (id) {
        // The default member answers a bare reference to the object used as a value, as in "w =
        // whcCall", with the string "default".
        case DispIdValue:
            return Variant(QStringLiteral("default"));
        // Records whether argument 0 came by reference, then writes 42 into it. Only a
        // by-reference argument lets the caller's variable change from 1 to 42, which the data
        // rows check.
        case 0xC9:
            byRef = args.isByRef(0);
            args.assign(0, Variant(int32_t(42)));
            return Variant();
        // Builds one character per argument slot: '-' for a missing one and 'x' for any other. For
        // example, Count(1, , 3) gives "x-x" and Count() gives an empty string.
        case 0xCA: {
            QString s;
            for (int i = 0; i < args.count(); ++i)
                s += args.isMissing(i) ? u'-' : u'x';
            return Variant(s);
        }
        // Stores the new value only on Put or PutRef. Every kind returns the current value, so a
        // Get after a Put reads back what was stored.
        case 0xCB:
            if (kind == InvokeKind::Put || kind == InvokeKind::PutRef)
                prop = args.newValue();
            return prop;
        // These members return their own id as a 32-bit integer, so 0xCC gives 204, 0xCF gives 207
        // and 0xD1 gives 209.
        case 0xCC:
        case 0xCF:
        case 0xD1:
            return Variant(int32_t(id));
        // A script-level error that carries a number, description and source; the script reads all
        // three back through Err.
        case 0xCD:
            throw ScriptError(5, QStringLiteral("custom failure"), QStringLiteral("Probe"));
        // A plain C++ exception rather than a ScriptError; hostErrors expects the engine to report
        // it as number 440 with "boom" as the description.
        case 0xCE:
            throw std::runtime_error("boom");
        // Holds on to argument 0 so a test can keep a script object alive after its engine is
        // gone.
        case 0xD0:
            kept = args[0];
            return Variant();
        default:
            throwError(Err::NoSuchMember);
        }
    }
    // Returns a fresh enumerator on each call yielding 1 and then "two", so For Each over the
    // probe always sees those two items.
    Ref<Enumerator> enumerate() override
    {
        return makeRef<ListEnumerator>(QList<Variant>{Variant(int32_t(1)), Variant(QStringLiteral("two"))});
    }

    // Overwritten on every invoke, together with lastKind.
    DispId lastId = DispIdUnknown;
    InvokeKind lastKind = InvokeKind::Get;
    // Changed only by the setarg member.
    bool byRef = false;
    // Persists across calls; a PutRef of the probe onto itself forms a reference cycle that the
    // caller must break.
    Variant prop;
    Variant kept;
};

// A RecordingHost whose dialogs log their arguments into boxes and return fixed answers.
// createObject compares the progId without regard to case, gives a Probe for its one known name,
// and gives nullptr for any other.
class DialogHost : public RecordingHost
{
public:
    // Records prompt, buttons and title joined with '|'. Whatever is asked, it answers 7.
    int messageBox(const QString &prompt, int buttons, const QString &title) override
    {
        boxes.append(QStringLiteral("%1|%2|%3").arg(prompt).arg(buttons).arg(title));
        return 7; // vbNo
    }
    // Records prompt and default, ignores the title, and always returns "typed", so the script
    // never sees an empty (cancelled) result.
    std::optional<QString> inputBox(const QString &prompt, const QString &, const QString &def) override
    {
        boxes.append(prompt + u'|' + def);
        return QStringLiteral("typed");
    }
    Ref<Dispatch> createObject(const QString &progId) override
    {
        if (progId.compare(QLatin1String("QelClient.HcShell"), Qt::CaseInsensitive) == 0)
            return makeRef<Probe>();
        return nullptr;
    }
    // Entries appear in call order, one per MsgBox or InputBox.
    QStringList boxes;
};

} // namespace

// Every slot builds its own host and engine, so no script state carries over from one test to the
// next.
class EngineHostTest : public QObject
{
    Q_OBJECT

private slots:
    void namedItemsAndMembersIgnoreCase();
    void argumentsByReferenceAndByValue_data();
    void argumentsByReferenceAndByValue();
    void missingArguments();
    void propertiesAndDispIds();
    void forEachOverHostCollection();
    void hostErrors();
    void callProcedureWithObject();
    void globalsPersistBetweenCalls();
    void callUnknownProcedure();
    void runtimeErrorReport();
    void compileErrorReport();
    void timeLimitStopsRunawayScript();
    void interruptFromAnotherThread();
    void dialogsAndCreateObjectGoThroughHost();
    void scriptObjectOutlivesEngine();
    void deepNestingIsAnError();
    void deepStructuresAreFreed();
    void evaluateAtGlobalScope();
    void localeStaysWithItsEngine();
};

void EngineHostTest::namedItemsAndMembersIgnoreCase()
{
    RecordingHost host;
    Engine engine(&host);
    auto probe = makeRef<Probe>();
    engine.addNamedItem(QStringLiteral("WhcCall"), probe);
    // Each line spells the named item differently, and three of the member names are statement
    // keywords; the last line reads the object itself, which goes to the default member.
    QVERIFY(engine.execute(QStringLiteral("x = WHCCALL.IF\ny = whccall.Rem\nz = WhcCall.End\nw = whcCall")));
    Variant v;
    QVERIFY(engine.evaluate(QStringLiteral("x & \",\" & y & \",\" & z & \",\" & w"), &v));
    QCOMPARE(toString(v), QStringLiteral("204,207,209,default"));
}

// The byRef column is what setarg should observe, and "after" is the value of x afterwards. A
// parenthesised argument or an expression is passed by value, so x stays 1. The array-element row
// copies a(1) into x, so x shows 42 only if the element itself was changed.
void EngineHostTest::argumentsByReferenceAndByValue_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("byRef");
    QTest::addColumn<QString>("after");
    QTest::newRow("variable") << "p.SetArg x" << true << "42";
    QTest::newRow("call statement") << "Call p.SetArg(x)" << true << "42";
    QTest::newRow("parenthesised") << "p.SetArg (x)" << false << "1";
    QTest::newRow("expression") << "p.SetArg x + 0" << false << "1";
    QTest::newRow("array element") << "p.SetArg a(1) : x = a(1)" << true << "42";
    QTest::newRow("in function call") << "y = p.SetArg(x)" << true << "42";
}

void EngineHostTest::argumentsByReferenceAndByValue()
{
    QFETCH(QString, call);
    QFETCH(bool, byRef);
    QFETCH(QString, after);
    RecordingHost host;
    Engine engine(&host);
    auto probe = makeRef<Probe>();
    engine.addNamedItem(QStringLiteral("p"), probe);
    // x and the array are set up first, on their own line, so that every row's call starts from x
    // = 1.
    QVERIFY(engine.execute(QStringLiteral("x = 1 : a = Array(0, 1)\n") + call));
    QCOMPARE(probe->byRef, byRef);
    Variant v;
    QVERIFY(engine.evaluate(QStringLiteral("x"), &v));
    QCOMPARE(toString(v), after);
}

void EngineHostTest::missingArguments()
{
    RecordingHost host;
    Engine engine(&host);
    engine.addNamedItem(QStringLiteral("p"), makeRef<Probe>());
    Variant v;
    // The empty slot between 1 and 3 must reach the host as a missing argument, not be dropped.
    QVERIFY(engine.evaluate(QStringLiteral("p.Count(1, , 3) & \"/\" & p.Count()"), &v));
    QCOMPARE(toString(v), QStringLiteral("x-x/"));
}

void EngineHostTest::propertiesAndDispIds()
{
    RecordingHost host;
    Engine engine(&host);
    auto probe = makeRef<Probe>();
    engine.addNamedItem(QStringLiteral("p"), probe);
    QVERIFY(engine.execute(QStringLiteral("p.Prop = 5")));
    QCOMPARE(probe->lastId, 0xCB);
    QCOMPARE(int(probe->lastKind), int(InvokeKind::Put));
    QCOMPARE(toString(probe->prop), QStringLiteral("5"));
    // Set on a property must arrive as PutRef, not Put.
    QVERIFY(engine.execute(QStringLiteral("Set p.Prop = p")));
    QCOMPARE(int(probe->lastKind), int(InvokeKind::PutRef));
    QVERIFY(probe->prop.asObject() == probe.get());
    probe->prop = Variant(); // break the cycle
    // Without parentheses the member is used as a statement, which gives Call; used in an
    // expression, as two lines below, it gives Get.
    QVERIFY(engine.execute(QStringLiteral("p.Count 1")));
    QCOMPARE(int(probe->lastKind), int(InvokeKind::Call));
    QVERIFY(engine.execute(QStringLiteral("x = p.Count(1)")));
    QCOMPARE(int(probe->lastKind), int(InvokeKind::Get));
}

void EngineHostTest::forEachOverHostCollection()
{
    // The first script runs through the support helper, which returns T.Log output joined by '|'.
    // The second half enumerates the host object through its enumerate method.
    QCOMPARE(run(QStringLiteral("Set p = CreateObject(\"Scripting.Dictionary\")\n")
                 + QStringLiteral("For Each k In Array(1, \"two\") : T.Log k : Next")),
             QStringLiteral("1|two"));
    RecordingHost host;
    Engine engine(&host);
    engine.addNamedItem(QStringLiteral("p"), makeRef<Probe>());
    QVERIFY(engine.execute(QStringLiteral("s = \"\"\nFor Each v In p : s = s & v & \";\" : Next")));
    Variant v;
    QVERIFY(engine.evaluate(QStringLiteral("s"), &v));
    QCOMPARE(toString(v), QStringLiteral("1;two;"));
}

void EngineHostTest::hostErrors()
{
    RecordingHost host;
    Engine engine(&host);
    engine.addNamedItem(QStringLiteral("p"), makeRef<Probe>());
    // Under On Error Resume Next, both the ScriptError and the C++ exception must leave their
    // number and description in Err, and execution must go on.
    QVERIFY(engine.execute(QStringLiteral("On Error Resume Next\np.Fail\nn = Err.Number : d = Err.Description : s = Err.Source\n"
                                          "p.Crash\nn2 = Err.Number : d2 = Err.Description")));
    Variant v;
    QVERIFY(engine.evaluate(QStringLiteral("n & \"|\" & d & \"|\" & s & \"|\" & n2 & \"|\" & d2"), &v));
    QCOMPARE(toString(v), QStringLiteral("5|custom failure|Probe|440|boom"));

    QVERIFY(!engine.execute(QStringLiteral("x = 1\np.Fail\nx = 2")));
    QCOMPARE(host.errors.last().number, 5);
    QCOMPARE(host.errors.last().description, QStringLiteral("custom failure"));
    QCOMPARE(host.errors.last().line, 2);
    QVERIFY(engine.evaluate(QStringLiteral("x"), &v));
    QCOMPARE(toString(v), QStringLiteral("1"));
}

void EngineHostTest::callProcedureWithObject()
{
    RecordingHost host;
    Engine engine(&host);
    // The parameter is declared as WHcCall and used as WhcCall, so these lines also check that
    // names ignore case inside a procedure.
    const QString script = QStringLiteral("Dim seen\r\nSub OnConnect(WHcCall)\r\nseen = WhcCall.Prop & \"!\"\r\n"
                                          "WHcCall.Prop = \"changed\"\r\nEnd Sub\r\n"
                                          "Function Twice(n)\r\nTwice = n * 2\r\nEnd Function\r\n");
    QVERIFY(engine.execute(script));
    QVERIFY(engine.hasProcedure(QStringLiteral("onconnect")));
    // A global variable is not a procedure, even though the script declared it.
    QVERIFY(!engine.hasProcedure(QStringLiteral("seen")));
    auto probe = makeRef<Probe>();
    probe->prop = Variant(QStringLiteral("caller"));
    QVERIFY(engine.call(QStringLiteral("OnConnect"), {Variant(probe)}));
    QCOMPARE(toString(probe->prop), QStringLiteral("changed"));
    Variant v;
    QVERIFY(engine.evaluate(QStringLiteral("seen"), &v));
    QCOMPARE(toString(v), QStringLiteral("caller!"));
    // An Integer argument doubled stays an Integer, so the result is "Integer 42", not a Long.
    QVERIFY(engine.call(QStringLiteral("twice"), {Variant(int16_t(21))}, &v));
    QCOMPARE(describe(v), QStringLiteral("Integer 42"));
}

void EngineHostTest::globalsPersistBetweenCalls()
{
    RecordingHost host;
    Engine engine(&host);
    // Two calls to Bump raise n from 10 to 12 because script globals survive between calls to the
    // same engine.
    QVERIFY(engine.execute(QStringLiteral("Dim n\nn = 10\nSub Bump\nn = n + 1\nEnd Sub")));
    QVERIFY(engine.call(QStringLiteral("Bump")));
    QVERIFY(engine.call(QStringLiteral("Bump")));
    Variant v;
    QVERIFY(engine.evaluate(QStringLiteral("n"), &v));
    QCOMPARE(toString(v), QStringLiteral("12"));
    // A fresh engine knows nothing of the first one.
    Engine other(&host);
    // The second engine shares the host, but n is Empty there.
    QVERIFY(other.evaluate(QStringLiteral("IsEmpty(n)"), &v));
    QVERIFY(v.asBool());
}

void EngineHostTest::callUnknownProcedure()
{
    RecordingHost host;
    Engine engine(&host);
    QVERIFY(engine.execute(QStringLiteral("x = 1")));
    // Calling a name the script never defined fails and reports error 35 to the host.
    QVERIFY(!engine.call(QStringLiteral("OnHold")));
    QCOMPARE(host.errors.last().number, 35);
    QCOMPARE(host.errors.last().description, QStringLiteral("Sub or Function not defined"));
}

void EngineHostTest::runtimeErrorReport()
{
    RecordingHost host;
    Engine engine(&host);
    QVERIFY(!engine.execute(QStringLiteral("x = 1\r\n  y = 1 / 0\r\nz = 3"), QStringLiteral("pop.vbs")));
    QCOMPARE(host.errors.size(), 1);
    const ScriptErrorInfo &e = host.errors.first();
    QCOMPARE(e.number, 11);
    QCOMPARE(e.description, QStringLiteral("Division by zero"));
    QCOMPARE(e.source, QStringLiteral("Microsoft VBScript runtime error"));
    QCOMPARE(e.line, 2);
    QCOMPARE(e.column, 3);
    QCOMPARE(e.sourceLine, QStringLiteral("  y = 1 / 0"));
    QCOMPARE(e.sourceName, QStringLiteral("pop.vbs"));
    QVERIFY(!e.compileError);

    // An error inside a procedure reports the procedure's line.
    QVERIFY(!engine.execute(QStringLiteral("Sub S\n  Err.Raise 9\nEnd Sub\nS")));
    QCOMPARE(host.errors.last().line, 2);
    QCOMPARE(host.errors.last().sourceLine, QStringLiteral("  Err.Raise 9"));

    QVERIFY(!engine.execute(QStringLiteral("Option Explicit\nDim a\nb = 1")));
    // message() appends the offending name in quotes to the description.
    QCOMPARE(host.errors.last().message(), QStringLiteral("Variable is undefined: 'b'"));
    QVERIFY(!engine.execute(QStringLiteral("Dim o\no.Count = 1")));
    QCOMPARE(host.errors.last().message(), QStringLiteral("Object required: 'o'"));
    QVERIFY(!engine.execute(QStringLiteral("Set d = CreateObject(\"Scripting.Dictionary\")\nd.Nope")));
    QCOMPARE(host.errors.last().message(), QStringLiteral("Object doesn't support this property or method: 'd.Nope'"));
}

void EngineHostTest::compileErrorReport()
{
    RecordingHost host;
    Engine engine(&host);
    QVERIFY(!engine.execute(QStringLiteral("Sub OnConnect(WHcCall)\nSub Inner\nEnd Sub\nEnd Sub")));
    const ScriptErrorInfo &e = host.errors.first();
    QVERIFY(e.compileError);
    QCOMPARE(e.line, 2);
    QCOMPARE(e.sourceLine, QStringLiteral("Sub Inner"));
    QCOMPARE(e.description, QStringLiteral("Syntax error"));
    // Nothing of a script that does not compile is kept.
    QVERIFY(!engine.hasProcedure(QStringLiteral("OnConnect")));
}

void EngineHostTest::timeLimitStopsRunawayScript()
{
    RecordingHost host;
    Engine engine(&host);
    // 100 ms limit; the 5000 ms bound below leaves generous slack for slow machines.
    engine.setTimeLimit(std::chrono::milliseconds(100));
    QElapsedTimer t;
    t.start();
    // On Error Resume Next must not swallow the interrupt; the error still reaches the host.
    QVERIFY(!engine.execute(QStringLiteral("On Error Resume Next\nDo\nx = x + 1\nLoop")));
    QVERIFY(t.elapsed() < 5000);
    QCOMPARE(host.errors.last().number, int(Err::Interrupted));
    // Runaway recursion stops too, without exhausting the stack first.
    QVERIFY(!engine.execute(QStringLiteral("Sub R(n)\nIf n > 0 Then R n - 1\nR n\nEnd Sub\nR 3")));
    // The engine stays usable.
    Variant v;
    QVERIFY(engine.evaluate(QStringLiteral("1 + 1"), &v));
    // A Class_Terminate that never ends cannot stall the engine's end.
    QVERIFY(engine.execute(QStringLiteral("Class K\nSub Class_Terminate\nDo : Loop\nEnd Sub\nEnd Class\nSet k = New K")));
}

void EngineHostTest::interruptFromAnotherThread()
{
    RecordingHost host;
    Engine engine(&host);
    // The thread holds the engine by reference, so it must be waited for before the engine goes
    // out of scope; it is deleted only after wait returns.
    QThread *stopper = QThread::create([&engine] {
        QThread::msleep(100);
        engine.interrupt();
    });
    stopper->start();
    QVERIFY(!engine.execute(QStringLiteral("While True\nWend")));
    stopper->wait();
    delete stopper;
    QCOMPARE(host.errors.last().number, int(Err::Interrupted));
}

void EngineHostTest::dialogsAndCreateObjectGoThroughHost()
{
    DialogHost host;
    Engine engine(&host);
    QVERIFY(engine.execute(QStringLiteral("r = MsgBox(\"Hello\", vbYesNo + vbQuestion, \"Title\")\n"
                                          "s = InputBox(\"Name?\", , \"def\")\n"
                                          "Set o = CreateObject(\"QelClient.HcShell\")\nt = TypeName(o)")));
    // vbYesNo + vbQuestion must reach the host as 36, and the omitted InputBox title must not
    // shift the default value.
    QCOMPARE(host.boxes, (QStringList{QStringLiteral("Hello|36|Title"), QStringLiteral("Name?|def")}));
    Variant v;
    QVERIFY(engine.evaluate(QStringLiteral("r & s & t"), &v));
    QCOMPARE(toString(v), QStringLiteral("7typedProbe"));
}

void EngineHostTest::scriptObjectOutlivesEngine()
{
    // Created outside the block so it outlives the host and engine declared inside it.
    auto probe = makeRef<Probe>();
    {
        RecordingHost host;
        Engine engine(&host);
        engine.addNamedItem(QStringLiteral("p"), probe);
        QVERIFY(engine.execute(QStringLiteral("Class C\nPublic Function F : F = 1 : End Function\nEnd Class\np.Keep New C")));
    }
    QVERIFY(probe->kept.isObject());
    Arguments none;
    // After the engine is gone, the kept object must still be an object. Invoking it must throw a
    // ScriptError rather than crash.
    QVERIFY_THROWS_EXCEPTION(ScriptError, probe->kept.asObject()->invoke(1, InvokeKind::Get, none));
}

void EngineHostTest::deepNestingIsAnError()
{
    RecordingHost host;
    Engine engine(&host);
    // 5000 levels of parentheses and a 100000-term sum must both give a compile error rather than
    // exhaust the stack.
    const QString deep = QStringLiteral("x = ") + QString(5000, u'(') + u'1' + QString(5000, u')');
    QVERIFY(!engine.execute(deep));
    QVERIFY(host.errors.last().compileError);
    QString longChain = QStringLiteral("x = 1");
    for (int i = 0; i < 100000; ++i)
        longChain += QStringLiteral(" + 1");
    QVERIFY(!engine.execute(longChain));
    QVERIFY(host.errors.last().compileError);
}

void EngineHostTest::deepStructuresAreFreed()
{
    // Releasing a long chain of objects or arrays nested deep must not
    // recurse through the stack.
    QCOMPARE(run(QStringLiteral("Class Node\nPublic Nxt\nEnd Class\nSet head = Nothing\n"
                                "For i = 1 To 200000\nSet n = New Node\nSet n.Nxt = head\nSet head = n\nNext\n"
                                "Set n = Nothing\nSet head = Nothing\n"
                                "a = Array()\nFor i = 1 To 200000\na = Array(a)\nNext\na = Empty\nT.Log \"freed\"")),
             QStringLiteral("freed"));
}

void EngineHostTest::evaluateAtGlobalScope()
{
    RecordingHost host;
    Engine engine(&host);
    Variant v;
    // Len returns a Long, and adding an Integer 1 keeps it a Long, giving "Long 4".
    QVERIFY(engine.evaluate(QStringLiteral("Len(\"abc\") + 1"), &v));
    QCOMPARE(describe(v), QStringLiteral("Long 4"));
    // An incomplete expression makes evaluate return false.
    QVERIFY(!engine.evaluate(QStringLiteral("1 +"), &v));
}

void EngineHostTest::localeStaysWithItsEngine()
{
    RecordingHost host;
    Engine german(&host), other(&host);
    // SetLocale changes only this engine, so the same conversion gives "1,5" here and "1.5" in the
    // other engine.
    QVERIFY(german.execute(QStringLiteral("SetLocale \"de-DE\"")));
    Variant v;
    QVERIFY(german.evaluate(QStringLiteral("CStr(1.5)"), &v));
    QCOMPARE(toString(v), QStringLiteral("1,5"));
    QVERIFY(other.evaluate(QStringLiteral("CStr(1.5)"), &v));
    QCOMPARE(toString(v), QStringLiteral("1.5"));
    // Outside a run, conversions are US English.
    QCOMPARE(toString(Variant(1.5)), QStringLiteral("1.5"));
}

// Runs the tests under a non-GUI application object, so no display is needed.
QTEST_GUILESS_MAIN(EngineHostTest)
#include "tst_EngineHost.moc"
