// Canonicalises a million varied telephone numbers, once with the client's
// canonicalisation and once with libphonenumber's parse and format, and
// reports numbers per second for each (items_per_second).
//
// StringToCanonical reads the current location's country and area code
// from the machine hive for every number; CanonicalNumber is the same work
// with the defaults read once, so the two show the cost of those reads.
#include "NumberCanonicalizer.h"

#include <benchmark/benchmark.h>
#include <phonenumbers/phonenumberutil.h>

#include <QList>
#include <QString>

#include <random>
#include <string>

namespace {

constexpr int kNumbers = 1000000;

// Numbers as people write them: local, national, international with "+",
// "00" and "011", trunk digits in parentheses, extensions, plain runs.
QList<QString> makeNumbers()
{
    static const char *const templates[] = {
        "###-####",            "(###) ###-####",          "1 (###) ###-#### ext ##",
        "1-###-###-####",      "##########",              "+1 ### ### ####",
        "+44 (0)## #### ####", "0044 ## #### ####",       "011 44 ## #### ####",
        "+49 ## ########",     "+33 # ## ## ## ##",       "+61 # #### ####",
        "+81 # #### ####",     "0011 61 # #### ####",     "+212 ### ####",
        "#######",             "+45 ## ## ## ##",         "Tel: +39 06 ########",
    };
    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<size_t> pick(0, std::size(templates) - 1);
    QList<QString> numbers;
    numbers.reserve(kNumbers);
    for (int i = 0; i < kNumbers; ++i) {
        QString number = QString::fromLatin1(templates[pick(random)]);
        for (QChar &c : number) {
            if (c == u'#')
                c = QChar(u'0' + digit(random));
        }
        numbers.append(number);
    }
    return numbers;
}

const QList<QString> &numbers()
{
    static const QList<QString> list = makeNumbers();
    return list;
}

void StringToCanonical(benchmark::State &state)
{
    const QList<QString> &list = numbers();
    for (auto _ : state) {
        for (const QString &number : list)
            benchmark::DoNotOptimize(Dialing::StringToCanonical(number));
    }
    state.SetItemsProcessed(state.iterations() * list.size());
}

void CanonicalNumber(benchmark::State &state)
{
    const QList<QString> &list = numbers();
    const Dialing::CanonicalDefaults defaults{QStringLiteral("1"), QStringLiteral("905")};
    for (auto _ : state) {
        for (const QString &number : list)
            benchmark::DoNotOptimize(Dialing::canonicalNumber(number, defaults));
    }
    state.SetItemsProcessed(state.iterations() * list.size());
}

void LibPhoneNumberParseAndFormat(benchmark::State &state)
{
    using i18n::phonenumbers::PhoneNumber;
    using i18n::phonenumbers::PhoneNumberUtil;
    const PhoneNumberUtil &util = *PhoneNumberUtil::GetInstance();
    std::vector<std::string> list;
    list.reserve(numbers().size());
    for (const QString &number : numbers())
        list.push_back(number.toStdString());
    std::string formatted;
    for (auto _ : state) {
        for (const std::string &number : list) {
            PhoneNumber parsed;
            if (util.Parse(number, "US", &parsed) == PhoneNumberUtil::NO_PARSING_ERROR)
                util.Format(parsed, PhoneNumberUtil::INTERNATIONAL, &formatted);
            benchmark::DoNotOptimize(formatted);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(list.size()));
}

} // namespace

BENCHMARK(StringToCanonical)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(CanonicalNumber)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LibPhoneNumberParseAndFormat)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
