// The main window under a steady call load: a far-side thread offers calls
// on the simulated switch at a fixed rate, picks each up at its desk and
// hangs it up, while the shown window tracks every call. Reports the rate
// the window kept against the rate asked for, the events it handled, and
// how long each change took to reach the call list model (p50, p99).
//
//   bench_callwindow [CALLS_PER_SECOND] [SECONDS]        (defaults 100, 10)
//
// Runs in its own settings: point XDG_CONFIG_HOME somewhere disposable, or
// use tests/support/isolate.sh.

#include "SimSwitch.h"
#include "TLxCallList.h"
#include "TLxCallListModel.h"
#include "TapiService.h"
#include "TdmLxXpTapi.h"
#include "TdmQelConfigCnt.h"
#include "TdmQelHelpRouter.h"
#include "TfrmQelClient.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

enum Step { Offered, Answered, Ended, StepCount };
const char *const StepNames[] = {"offer -> row added", "pick-up -> row connected", "hang-up -> row removed"};

// When the far side made each change, by call number, and when the model
// showed it. Written by both threads.
struct Timeline
{
    std::mutex mutex;
    QElapsedTimer clock;
    std::vector<std::array<qint64, StepCount>> requested;
    std::vector<double> latencies[StepCount];

    void request(int call, Step step)
    {
        std::lock_guard lock(mutex);
        if (int(requested.size()) <= call)
            requested.resize(call + 1, {-1, -1, -1});
        requested[call][step] = clock.nsecsElapsed();
    }

    void seen(int call, Step step)
    {
        std::lock_guard lock(mutex);
        if (call < int(requested.size()) && requested[call][step] >= 0) {
            latencies[step].push_back((clock.nsecsElapsed() - requested[call][step]) / 1e6);
            requested[call][step] = -1;
        }
    }
};

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

// The call number the far side gave a row, from its caller number.
int callOfRow(const TLxCallListModel &model, int row)
{
    return model.data(model.index(row, TLxCallListModel::fldCisCallerIdNumber), Qt::EditRole).toString().toInt();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int rate = argc > 1 ? std::max(1, atoi(argv[1])) : 100;
    const int seconds = argc > 2 ? std::max(1, atoi(argv[2])) : 10;
    const int total = rate * seconds;

    SwitchConfig config = SwitchConfig::defaults();
    config.controlSocket = false;
    auto sim = std::make_shared<SimSwitch>(config);
    TdmQelConfigCnt settings(QStringLiteral("QEL Halcyte"));
    settings.SetCurrentDeviceId(65537);
    TdmQelHelpRouter help;
    TdmLxXpTapi telephony(
        [sim] { return std::make_shared<TapiService>(std::vector<std::shared_ptr<TapiProvider>>{sim}); });
    TfrmQelClient window(&telephony, &settings, &help, nullptr);
    window.StartClient();
    window.show();

    Timeline timeline;
    timeline.clock.start();
    const TLxCallListModel &model = *window.CallList()->Model();
    std::atomic<int> events = 0;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex &, int first, int) {
        ++events;
        timeline.seen(callOfRow(model, first), Offered);
    });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&](const QModelIndex &topLeft, const QModelIndex &) {
        ++events;
        const QString state = model.data(model.index(topLeft.row(), TLxCallListModel::fldCallStateDesc), Qt::DisplayRole).toString();
        if (state == QLatin1String("Connected"))
            timeline.seen(callOfRow(model, topLeft.row()), Answered);
    });
    QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, [&](const QModelIndex &, int first, int) {
        ++events;
        timeline.seen(callOfRow(model, first), Ended);
    });

    // The far side: a call every 1/rate seconds on 201 and 202 in turn,
    // picked up 20 ms after it rings and hung up 40 ms later.
    std::atomic<bool> farSideDone = false;
    QElapsedTimer run;
    QThread *farSide = QThread::create([&] {
        struct Pending { int call; int switchCall; qint64 due; Step next; };
        std::vector<Pending> pending;
        run.start();
        for (int call = 1; call <= total || !pending.empty();) {
            const qint64 now = run.nsecsElapsed();
            if (call <= total && now >= qint64(call - 1) * 1000000000 / rate) {
                timeline.request(call, Offered);
                const QJsonObject reply = sim->request({{"op", "offer"}, {"line", call % 2 ? "201" : "202"},
                                                        {"callerNumber", QString::number(call)}});
                if (reply.value("ok").toBool())
                    pending.push_back({call, reply.value("call").toInt(), now + 20000000, Answered});
                ++call;
                continue;
            }
            for (auto it = pending.begin(); it != pending.end();) {
                if (now < it->due) {
                    ++it;
                    continue;
                }
                timeline.request(it->call, it->next);
                sim->request({{"op", it->next == Answered ? "answer" : "hangup"}, {"call", it->switchCall}});
                if (it->next == Answered) {
                    it->next = Ended;
                    it->due = now + 40000000;
                    ++it;
                } else {
                    it = pending.erase(it);
                }
            }
            QThread::usleep(500);
        }
        farSideDone = true;
    });
    farSide->start();
    while (!farSideDone || window.CallList()->Model()->rowCount() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double elapsed = run.nsecsElapsed() / 1e9;
    farSide->wait();
    delete farSide;

    std::printf("calls asked for      %d at %d/s over %d s\n", total, rate, seconds);
    std::printf("calls completed      %d in %.2f s (%.1f/s, %.1f%% of the asked rate)\n",
                int(timeline.latencies[Ended].size()), elapsed, timeline.latencies[Ended].size() / elapsed,
                100.0 * (timeline.latencies[Ended].size() / elapsed) / rate);
    std::printf("model changes        %d (%.0f/s)\n", events.load(), events / elapsed);
    for (int step = 0; step < StepCount; ++step)
        std::printf("%-24s p50 %7.2f ms  p99 %7.2f ms  (%zu seen)\n", StepNames[step],
                    percentile(timeline.latencies[step], 0.5), percentile(timeline.latencies[step], 0.99),
                    timeline.latencies[step].size());
    return 0;
}
