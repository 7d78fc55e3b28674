#include "SwitchControlServer.h"
#include "SwitchFixture.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A peer of the control socket on a bare descriptor, so that it can write
// without reading and read without writing.
class Peer
{
public:
    explicit Peer(const QString &path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        qstrncpy(address.sun_path, name.constData(), sizeof address.sun_path);
        if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
        if (m_fd >= 0)
            ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    }
    ~Peer() { close(); }
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;

    bool connected() const { return m_fd >= 0; }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    // Writes as much of bytes as the socket takes within timeoutMs; answers
    // how much that was.
    qint64 write(const QByteArray &bytes, int timeoutMs = 5000)
    {
        qint64 written = 0;
        while (written < bytes.size()) {
            const ssize_t n = ::send(m_fd, bytes.constData() + written, size_t(bytes.size() - written), MSG_NOSIGNAL);
            if (n > 0) {
                written += n;
                continue;
            }
            if (n < 0 && errno != EAGAIN)
                break;
            pollfd p{m_fd, POLLOUT, 0};
            if (::poll(&p, 1, timeoutMs) <= 0)
                break;
        }
        return written;
    }

    // The next reply line; an empty object at the end of the stream or
    // after timeoutMs.
    QJsonObject reply(int timeoutMs = 5000)
    {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            const qsizetype end = m_buffer.indexOf('\n');
            if (end >= 0) {
                const QByteArray line = m_buffer.left(end);
                m_buffer.remove(0, end + 1);
                return QJsonDocument::fromJson(line).object();
            }
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, int(deadline.remainingTime())) <= 0)
                return {};
            char chunk[4096];
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (n <= 0 && !(n < 0 && errno == EAGAIN))
                return {};
            if (n > 0)
                m_buffer.append(chunk, n);
        }
    }

    // Whether the switch closed the connection within timeoutMs.
    bool closedBySwitch(int timeoutMs = 5000)
    {
        QDeadlineTimer deadline(timeoutMs);
        char chunk[4096];
        while (!deadline.hasExpired()) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, int(deadline.remainingTime())) <= 0)
                return false;
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (n == 0 || (n < 0 && errno == ECONNRESET))
                return true;
        }
        return false;
    }

private:
    int m_fd = -1;
    QByteArray m_buffer;
};

const QByteArray kLines = "{\"op\":\"lines\"}\n";

bool answers(Peer &peer)
{
    return peer.write(kLines) == kLines.size() && peer.reply().value("ok").toBool();
}

} // namespace

// The control socket under pressure: too many peers, peers that never read,
// overlong requests, and a process out of file descriptors.
class TestSwitchControl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void keepsListeningWhenDescriptorsRunOut();
    void capsConcurrentConnections();
    void stopsReadingWhileRepliesPileUp();
    void refusesOverlongRequests();

private:
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<SwitchFixture> m_switch;
};

void TestSwitchControl::init()
{
    m_path = m_dir.filePath(QStringLiteral("switch.sock"));
    qputenv("HALCYTE_SWITCH_SOCKET", QFile::encodeName(m_path));
    m_switch = std::make_unique<SwitchFixture>(QJsonObject{{"controlSocket", true}, {"answerDelayMs", -1}});
    qunsetenv("HALCYTE_SWITCH_SOCKET");
    QCOMPARE(m_switch->simSwitch->controlPath(), m_path);
}

void TestSwitchControl::cleanup()
{
    m_switch.reset();
}

// A peer that arrives while the process has no descriptor left is turned
// away, and the socket serves again once descriptors are free.
void TestSwitchControl::keepsListeningWhenDescriptorsRunOut()
{
    rlimit original{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &original), 0);
    rlimit lowered = original;
    lowered.rlim_cur = std::min<rlim_t>(original.rlim_cur, 1024);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    std::vector<int> hoard;
    const auto release = qScopeGuard([&] {
        for (int fd : hoard)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &original);
    });
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        hoard.push_back(fd);
    QCOMPARE(errno, EMFILE);
    ::close(hoard.back());
    hoard.pop_back();

    Peer turnedAway(m_path);   // takes the last descriptor
    QVERIFY(turnedAway.connected());
    turnedAway.write(kLines);
    QTest::qWait(300);
    for (int fd : hoard)
        ::close(fd);
    hoard.clear();

    Peer later(m_path);
    QVERIFY2(later.connected(), "the control socket is gone");
    QVERIFY(answers(later));
}

void TestSwitchControl::capsConcurrentConnections()
{
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < SwitchControlServer::MaxConnections; ++i) {
        peers.push_back(std::make_unique<Peer>(m_path));
        QVERIFY(answers(*peers.back()));
    }
    Peer onePastTheCap(m_path);
    const QJsonObject refusal = onePastTheCap.reply();
    QCOMPARE(refusal.value("ok"), QJsonValue(false));
    QCOMPARE(refusal.value("error").toString(), QStringLiteral("The switch serves %1 control connections at once; try again later.")
                                                    .arg(SwitchControlServer::MaxConnections));
    QVERIFY(onePastTheCap.closedBySwitch());

    // A peer that leaves frees its place.
    peers.front()->close();
    bool served = false;
    for (QDeadlineTimer deadline(5000); !served && !deadline.hasExpired(); QThread::msleep(20)) {
        Peer next(m_path);
        served = answers(next);
    }
    QVERIFY(served);
}

// A peer that sends requests and never reads the replies is stopped by its
// own socket filling up, not by the switch buffering without bound; the
// switch serves others meanwhile and after it has gone.
void TestSwitchControl::stopsReadingWhileRepliesPileUp()
{
    constexpr qint64 kFlood = 8 << 20;
    Peer flooder(m_path);
    QByteArray batch;
    for (int i = 0; i < 4096; ++i)
        batch += kLines;
    qint64 sent = 0;
    while (sent < kFlood) {
        const qint64 n = flooder.write(batch, 1000);
        sent += n;
        if (n < batch.size())
            break;
    }
    QVERIFY2(sent < kFlood, "the switch read every request of a peer that reads no replies");

    Peer other(m_path);
    QVERIFY(answers(other));
    flooder.close();
    Peer after(m_path);
    QVERIFY(answers(after));
}

void TestSwitchControl::refusesOverlongRequests()
{
    Peer peer(m_path);
    peer.write(QByteArray("{\"op\":\"lines\",\"pad\":\"") + QByteArray(SwitchControlServer::MaxRequestBytes, 'x'), 2000);
    const QJsonObject reply = peer.reply();
    QCOMPARE(reply.value("ok"), QJsonValue(false));
    QCOMPARE(reply.value("error").toString(),
             QStringLiteral("A request line is longer than %1 bytes.").arg(SwitchControlServer::MaxRequestBytes));
    QVERIFY(peer.closedBySwitch());
    Peer next(m_path);
    QVERIFY(answers(next));
}

QTEST_GUILESS_MAIN(TestSwitchControl)
#include "tst_switchcontrol.moc"
