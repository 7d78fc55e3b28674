// Walking a key tree as QUERY /s and EXPORT of halcyte-reg do: the cost per
// key must stay flat however deep the tree, so the whole walk is linear in
// the number of keys.
//
// BM_WalkChain/N: a chain of N nested keys, one value each.
// BM_WalkWide/N: N sibling keys below one key, one value each.
// Both report the time per key (the Big-O line fits the time per walk).
#include "Registry.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace Registry;

namespace {

// A fresh hive in a folder of its own for each tree.
class TreeFixture
{
public:
    TreeFixture()
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()));
    }

    QTemporaryDir m_dir;
};

void walk(benchmark::State &state, const QString &path, qint64 keys)
{
    const RegistryKey root = RegistryKey::open(Hive::CurrentUser, path, Access::ReadOnly);
    for (auto _ : state) {
        qint64 visited = 0;
        root.walk([&visited](const QString &, const QList<RegistryValue> &) { ++visited; });
        benchmark::DoNotOptimize(visited);
    }
    state.SetComplexityN(keys);
    state.counters["per key"] = benchmark::Counter(double(keys), benchmark::Counter::kIsIterationInvariantRate
                                                                     | benchmark::Counter::kInvert);
}

void BM_WalkChain(benchmark::State &state)
{
    const TreeFixture fixture;
    const int depth = int(state.range(0));
    QStringList chain;
    for (int i = 0; i < depth; ++i)
        chain << QStringLiteral("Level");
    {
        RegistryTransaction transaction(Hive::CurrentUser);
        QString path = QStringLiteral("Tree");
        for (int i = 0; i < depth; ++i) {
            path += QStringLiteral("\\Level");
            RegistryKey::open(Hive::CurrentUser, path, Access::FullAccess, true).writeDWord(QStringLiteral("v"), i);
        }
        transaction.commit();
    }
    walk(state, QStringLiteral("Tree"), depth + 1);
}
BENCHMARK(BM_WalkChain)->RangeMultiplier(2)->Range(1000, 8000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void BM_WalkWide(benchmark::State &state)
{
    const TreeFixture fixture;
    const int width = int(state.range(0));
    {
        RegistryTransaction transaction(Hive::CurrentUser);
        RegistryKey tree = RegistryKey::open(Hive::CurrentUser, QStringLiteral("Tree"), Access::FullAccess, true);
        for (int i = 0; i < width; ++i)
            tree.openSubKey(QString::number(i), Access::FullAccess, true).writeDWord(QStringLiteral("v"), i);
        transaction.commit();
    }
    walk(state, QStringLiteral("Tree"), width + 1);
}
BENCHMARK(BM_WalkWide)->RangeMultiplier(2)->Range(1000, 8000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
