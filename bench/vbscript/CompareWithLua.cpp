// Runs each benchmark program in halcyte-vbs and its twin in Lua 5.4,
// checks that both print the same answer, and prints the best of three
// processor times (user + system, so other load on the machine does not
// skew the ratio) of each with their ratio.
//
//   vbscript-vs-lua [RUNS]

#include <QProcess>
#include <QStringList>

#include <sys/resource.h>

#include <cstdio>

struct Timing {
    qint64 bestMs = -1;
    QByteArray output;
};

// Processor time used by finished child processes so far, in ms.
static qint64 childrenCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return qint64(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000
        + qint64(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000;
}

static Timing measure(const QString &program, const QString &file, int runs)
{
    Timing t;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        const qint64 before = childrenCpuMs();
        p.start(program, {file});
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            std::fprintf(stderr, "%s %s failed: %s\n", qPrintable(program), qPrintable(file),
                         p.readAllStandardError().constData());
            return Timing();
        }
        const qint64 ms = childrenCpuMs() - before;
        if (t.bestMs < 0 || ms < t.bestMs)
            t.bestMs = ms;
        t.output = p.readAllStandardOutput().trimmed();
    }
    return t;
}

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const QString vbs = QStringLiteral(HALCYTE_VBS);
    const QString lua = QStringLiteral(HALCYTE_LUA);
    if (lua.isEmpty() || lua.endsWith(QLatin1String("NOTFOUND"))) {
        std::fputs("Lua 5.4 was not found (install lua5.4)\n", stderr);
        return 1;
    }
    const QStringList programs = {QStringLiteral("count"), QStringLiteral("strings"), QStringLiteral("fib"),
                                  QStringLiteral("sort"), QStringLiteral("words")};
    std::printf("%-10s %10s %10s %8s\n", "program", "vbs cpu ms", "lua cpu ms", "ratio");
    int failures = 0;
    for (const QString &name : programs) {
        const QString base = QStringLiteral(PROGRAM_DIR "/") + name;
        const Timing v = measure(vbs, base + QStringLiteral(".vbs"), runs);
        const Timing l = measure(lua, base + QStringLiteral(".lua"), runs);
        if (v.bestMs < 0 || l.bestMs < 0) {
            ++failures;
            continue;
        }
        if (v.output != l.output) {
            std::fprintf(stderr, "%s: answers differ: %s / %s\n", qPrintable(name), v.output.constData(),
                         l.output.constData());
            ++failures;
        }
        std::printf("%-10s %10lld %10lld %8.2f\n", qPrintable(name), v.bestMs, l.bestMs,
                    double(v.bestMs) / double(std::max<qint64>(1, l.bestMs)));
    }
    return failures ? 1 : 0;
}
