// The client's switch under abuse, for memory: a control-socket flood and a
// 10,000-call storm, with the resident set size before, at the peak of each
// phase and after it. Run by hand; the numbers go in the notes of changes
// that touch the switch or its control socket.
//
//   flood   40 peers (more than the switch serves at once) send requests
//           and never read a reply, until their sockets stop taking more or
//           2,000,000 requests are sent; 4 more send one endless line. Then
//           they all leave.
//   storm   10,000 calls offered through the control socket, one after the
//           other, each answered and hung up by the application on its main
//           thread through the telephony service, as the client does.
//
// Usage: switch-soak [calls]
#include "ITCallInfo.h"
#include "SimSwitch.h"
#include "TapiEvents.h"
#include "TapiService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// VmRSS or VmHWM of this process, in MB.
double memoryMb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// The peak is reset for each phase (writing 5 to clear_refs resets VmHWM).
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

int connectTo(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// Writes chunk again and again until the socket takes nothing for a second
// or limit bytes are written; answers how many were.
qint64 flood(int fd, const QByteArray &chunk, qint64 limit)
{
    qint64 written = 0;
    while (written < limit) {
        const ssize_t n = ::send(fd, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL);
        if (n > 0) {
            written += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN)
            break;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 1000) <= 0)
            break;
    }
    return written;
}

// Answers offered calls and hangs up connected ones on the main thread.
class Application : public QObject, public ITTAPIEventNotification
{
public:
    std::atomic<int> ended = 0;

    void Event(TAPI_EVENT kind, const std::shared_ptr<IEventObject> &event) override
    {
        QMetaObject::invokeMethod(this, [this, kind, event] { handle(kind, event); }, Qt::BlockingQueuedConnection);
    }

private:
    void handle(TAPI_EVENT kind, const std::shared_ptr<IEventObject> &event)
    {
        if (kind != TE_CALLSTATE)
            return;
        const auto state = std::dynamic_pointer_cast<ITCallStateEvent>(event);
        const auto control = std::dynamic_pointer_cast<ITBasicCallControl>(state->get_Call());
        if (state->get_State() == CS_OFFERING)
            control->Answer();
        else if (state->get_State() == CS_CONNECTED)
            control->Disconnect(DC_NORMAL);
        else if (state->get_State() == CS_DISCONNECTED)
            ++ended;
    }
};

void report(const char *phase, double before, double peak, double after)
{
    std::printf("%-6s  RSS before %7.1f MB   peak %7.1f MB   after %7.1f MB\n", phase, before, peak, after);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int calls = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("switch.sock"));
    qputenv("HALCYTE_SWITCH_SOCKET", QFile::encodeName(path));

    auto simSwitch = std::make_shared<SimSwitch>(SwitchConfig::fromJson({{"controlSocket", true}, {"trunks", 64}}));
    auto service = std::make_shared<TapiService>(std::vector<std::shared_ptr<TapiProvider>>{simSwitch});
    service->Initialize();
    service->put_EventFilter(0x1FFFF);
    auto application = std::make_shared<Application>();
    service->Advise(application);
    for (const auto &line : simSwitch->addresses())
        service->RegisterCallNotifications(line, true, true, TAPIMEDIATYPE_AUDIO, 0);
    settle(200);

    // --- The flood.
    double before = memoryMb("VmRSS:");
    resetPeak();
    QByteArray requests;
    for (int i = 0; i < 4096; ++i)
        requests += "{\"op\":\"lines\"}\n";
    constexpr int kFlooders = 40;
    constexpr qint64 kRequests = 2000000;
    std::atomic<qint64> sent = 0;
    std::vector<std::thread> peers;
    std::vector<int> fds;
    for (int i = 0; i < kFlooders + 4; ++i)
        fds.push_back(connectTo(path));
    for (int i = 0; i < kFlooders + 4; ++i) {
        peers.emplace_back([&, i] {
            if (fds[i] < 0)
                return;
            if (i < kFlooders)
                sent += flood(fds[i], requests, kRequests * 15 / kFlooders);
            else
                flood(fds[i], QByteArray(65536, 'x'), qint64(64) << 20);
        });
    }
    for (std::thread &peer : peers)
        peer.join();
    const double floodPeak = memoryMb("VmHWM:");
    for (int fd : fds) {
        if (fd >= 0)
            ::close(fd);
    }
    settle(1000);
    std::printf("flood: %lld requests taken by the sockets of %d peers that read no reply\n",
                static_cast<long long>(sent / 15), kFlooders);
    report("flood", before, floodPeak, memoryMb("VmRSS:"));

    // --- The storm.
    before = memoryMb("VmRSS:");
    resetPeak();
    QLocalSocket control;
    control.connectToServer(path);
    if (!control.waitForConnected(5000)) {
        std::fprintf(stderr, "The switch does not answer on its control socket.\n");
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < calls; ++i) {
        const QJsonObject offer{{"op", "offer"}, {"line", i % 2 ? "201" : "202"}, {"callerNumber", QString::number(i)}};
        control.write(QJsonDocument(offer).toJson(QJsonDocument::Compact) + '\n');
        while (!control.canReadLine()) {
            control.waitForBytesWritten(0);
            control.waitForReadyRead(1);
            QCoreApplication::processEvents();
        }
        control.readLine();
        while (application->ended < i + 1)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    const double stormPeak = memoryMb("VmHWM:");
    control.disconnectFromServer();
    settle(1000);
    std::printf("storm: %d calls offered, answered and hung up in %.1f s\n", calls, double(timer.elapsed()) / 1000.0);
    report("storm", before, stormPeak, memoryMb("VmRSS:"));

    service->Shutdown();
    return 0;
}
