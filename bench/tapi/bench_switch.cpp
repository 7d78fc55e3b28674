// The telephony spine under load: calls offered on the simulated switch,
// reported through the telephony service and handled on the main thread,
// the way the client handles them.
//
// BM_CallCycleThroughMainThread: each call is offered by the far side,
// answered and hung up by a handler on the main thread that the switch's
// event thread waits for (a blocking hand-over per event). Reports calls
// and events per second.
// BM_EventDelivery: the same calls with a sink that handles each event on
// the switch's own thread: the cost of the switch and the service alone.
#include "ITAddress.h"
#include "ITCallInfo.h"
#include "SimSwitch.h"
#include "TapiEvents.h"
#include "TapiService.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonObject>

#include <atomic>
#include <thread>

namespace {

// Answers offered calls and hangs up connected ones.
void handle(TAPI_EVENT kind, const std::shared_ptr<IEventObject> &event, std::atomic<int> &ended)
{
    if (kind != TE_CALLSTATE)
        return;
    const auto state = std::dynamic_pointer_cast<ITCallStateEvent>(event);
    const auto control = std::dynamic_pointer_cast<ITBasicCallControl>(state->get_Call());
    switch (state->get_State()) {
    case CS_OFFERING:
        control->Answer();
        break;
    case CS_CONNECTED:
        control->Disconnect(DC_NORMAL);
        break;
    case CS_DISCONNECTED:
        ++ended;
        break;
    default:
        break;
    }
}

class MainThreadSink : public QObject, public ITTAPIEventNotification
{
public:
    std::atomic<int> ended = 0;
    std::atomic<long> events = 0;

    void Event(TAPI_EVENT kind, const std::shared_ptr<IEventObject> &event) override
    {
        ++events;
        QMetaObject::invokeMethod(this, [this, kind, event] { handle(kind, event, ended); },
                                  Qt::BlockingQueuedConnection);
    }
};

class DirectSink : public ITTAPIEventNotification
{
public:
    std::atomic<int> ended = 0;
    std::atomic<long> events = 0;

    void Event(TAPI_EVENT kind, const std::shared_ptr<IEventObject> &event) override
    {
        ++events;
        handle(kind, event, ended);
    }
};

struct Spine
{
    Spine()
    {
        simSwitch = std::make_shared<SimSwitch>(SwitchConfig::fromJson({{"controlSocket", false}, {"trunks", 100000}}));
        service = std::make_shared<TapiService>(std::vector<std::shared_ptr<TapiProvider>>{simSwitch});
        service->Initialize();
        service->put_EventFilter(0x1FFFF);
    }

    void registerLines()
    {
        for (const auto &line : simSwitch->addresses())
            service->RegisterCallNotifications(line, true, true, TAPIMEDIATYPE_AUDIO, 0);
    }

    void offer(int i)
    {
        simSwitch->request({{"op", "offer"}, {"line", i % 2 ? "201" : "202"}, {"callerNumber", QString::number(i)}});
    }

    std::shared_ptr<SimSwitch> simSwitch;
    std::shared_ptr<TapiService> service;
};

void BM_CallCycleThroughMainThread(benchmark::State &state)
{
    Spine spine;
    auto sink = std::make_shared<MainThreadSink>();
    spine.service->Advise(sink);
    spine.registerLines();
    int offered = 0;
    for (auto _ : state) {
        spine.offer(offered++);
        while (sink->ended < offered)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    state.SetItemsProcessed(offered);
    state.counters["events/s"] = benchmark::Counter(double(sink->events), benchmark::Counter::kIsRate);
    spine.service->Shutdown();
}
BENCHMARK(BM_CallCycleThroughMainThread)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_EventDelivery(benchmark::State &state)
{
    Spine spine;
    auto sink = std::make_shared<DirectSink>();
    spine.service->Advise(sink);
    spine.registerLines();
    int offered = 0;
    for (auto _ : state) {
        spine.offer(offered++);
        while (sink->ended < offered)
            std::this_thread::yield();
    }
    state.SetItemsProcessed(offered);
    state.counters["events/s"] = benchmark::Counter(double(sink->events), benchmark::Counter::kIsRate);
    spine.service->Shutdown();
}
BENCHMARK(BM_EventDelivery)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
