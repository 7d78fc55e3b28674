/*
 * Measures how fast KeySender types text into a real X line edit, for one lowercase string and one
 * mixed-case string. main refuses any platform but xcb, connects the desktop session, then shows
 * and activates the edit. Only then does it set the two globals that the benchmarks read. Each
 * iteration clears the edit outside the timing and types the whole string with wait on.
 */
#include "KeySender.h"
#include "XcbDesktopSession.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Set by main just before the benchmarks run. typeText dereferences both without checking them.
XcbDesktopSession *g_session = nullptr;
QLineEdit *g_edit = nullptr;

// Types the text into the focused line edit with wait on, as the
// dial-selected-text hot key does; reports characters per second.
void typeText(benchmark::State &state, const QString &text)
{
    KeySender sender(g_session);
    for (auto _ : state) {
        state.PauseTiming();
        g_edit->clear();
        state.ResumeTiming();
        if (!sender.SendKeys(text, true)) {
            state.SkipWithError("SendKeys failed");
            return;
        }
    }
    // Only the final iteration's text can be checked, because each iteration clears the edit
    // first.
    if (g_edit->text() != text)
        state.SkipWithError(qPrintable(QStringLiteral("typed \"%1\"").arg(g_edit->text())));
    // Items are iterations × characters, so items_per_second reads as characters per second.
    state.SetItemsProcessed(state.iterations() * text.size());
}

void BM_TypeLowerCase(benchmark::State &state)
{
    typeText(state, QStringLiteral("the quick brown fox jumps over the lazy dog 0123456789 "
                                   "pack my box with five dozen liquor jugs"));
}

void BM_TypeMixedCase(benchmark::State &state)
{
    // Every capital and most punctuation add a Shift press and release.
    typeText(state, QStringLiteral("Call Ann Smith at 555-0199, Ext. 12: \"Order #4711 Ready!\" "
                                   "The Quick Brown Fox Jumps Over 13 Lazy Dogs"));
}

} // namespace

BENCHMARK(BM_TypeLowerCase)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TypeMixedCase)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    // Initialize runs first so the benchmark library takes its own flags out of argv before
    // QApplication reads it.
    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "bench_sendkeys needs an X display: tests/support/isolate.sh --xvfb %s\n", argv[0]);
        return 1;
    }
    const auto session = XcbDesktopSession::connect();
    QLineEdit edit;
    edit.show();
    edit.activateWindow();
    if (!QTest::qWaitForWindowActive(&edit)) {
        std::fprintf(stderr, "the line edit did not become active\n");
        return 1;
    }
    g_session = session.get();
    g_edit = &edit;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
