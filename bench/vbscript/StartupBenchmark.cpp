// A fresh engine per run must be cheap: call-pop scripts use one each.
// Measures creating an engine, adding the call object and running a
// hundred-line call-pop script, as the client does per pop.

#include "Engine.h"

#include <benchmark/benchmark.h>

using namespace VBScript;

static QString callPopScript()
{
    QString s = QStringLiteral(
        "Option Explicit\n"
        "Dim number, name, digits, i, c, url, parts\n"
        "Function DigitsOnly(text)\n"
        "    Dim k, ch\n"
        "    DigitsOnly = \"\"\n"
        "    For k = 1 To Len(text)\n"
        "        ch = Mid(text, k, 1)\n"
        "        If ch >= \"0\" And ch <= \"9\" Then DigitsOnly = DigitsOnly & ch\n"
        "    Next\n"
        "End Function\n"
        "number = WhcCall.CallerIdNumber\n"
        "name = WhcCall.CallerIdName\n"
        "If number = \"\" Then number = WhcCall.RemoteNumber\n"
        "digits = DigitsOnly(number)\n");
    // Pad to a hundred lines with the kind of statements such scripts hold.
    for (int i = 0; s.count(u'\n') < 96; ++i)
        s += QStringLiteral("If Len(digits) > %1 Then parts = Split(\"%1,a,b\", \",\") : c = UBound(parts) + %1\n").arg(i);
    s += QStringLiteral("url = \"https://crm.example.com/?n=\" & Escape(digits) & \"&who=\" & Escape(name)\n"
                        "If Len(url) = 0 Then c = 0\n");
    return s;
}

static void BM_FreshEngineCallPop(benchmark::State &state)
{
    const QString script = callPopScript();
    auto call = makeRef<HostObject>(QStringLiteral("HcCall"));
    call->addProperty(QStringLiteral("CallerIdNumber"), [](Arguments &) { return Variant(QStringLiteral("+1 (617) 555-1234")); });
    call->addProperty(QStringLiteral("CallerIdName"), [](Arguments &) { return Variant(QStringLiteral("ACME Corp")); });
    call->addProperty(QStringLiteral("RemoteNumber"), [](Arguments &) { return Variant(QStringLiteral("6175551234")); });
    for (auto _ : state) {
        Engine engine;
        engine.addNamedItem(QStringLiteral("WhcCall"), call);
        if (!engine.execute(script))
            state.SkipWithError("script failed");
    }
}
BENCHMARK(BM_FreshEngineCallPop)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
