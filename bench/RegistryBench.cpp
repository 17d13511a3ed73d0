// Settings throughput through cRegistry: reads and writes of a number and of a
// text per second, on a private store file.
#include "RunBenchmarks.h"
#include "cRegistry.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr HKEY kRoot = HKEY_CURRENT_USER;
const QString kKey = QStringLiteral("Software\\Quillmeter\\Bench");

void SetDWORD(benchmark::State& state) {
    cRegistry reg;
    reg.CreateKey(kRoot, kKey);
    qint32 value = 0;
    // Pre-incrementing gives each timed write a different number (1, 2, 3, ...), so the loop never
    // writes the same value twice in a row.
    for (auto _ : state) benchmark::DoNotOptimize(reg.SetDWORDValue(kRoot, kKey, "Number", ++value));
    // One item per iteration, so the items-per-second figure is the number of calls per second.
    state.SetItemsProcessed(state.iterations());
}

void GetDWORD(benchmark::State& state) {
    cRegistry reg;
    reg.CreateKey(kRoot, kKey);
    // Written once before timing, so every timed read finds an existing value.
    reg.SetDWORDValue(kRoot, kKey, "Number", 42);
    qint32 value = 0;
    for (auto _ : state) benchmark::DoNotOptimize(reg.GetDWORDValue(kRoot, kKey, "Number", value));
    state.SetItemsProcessed(state.iterations());
}

void SetString(benchmark::State& state) {
    cRegistry reg;
    reg.CreateKey(kRoot, kKey);
    // The text mixes backslashes, a forward slash and Cyrillic letters, so non-ASCII text is part
    // of what is measured.
    const QString text = QStringLiteral("C:\\Quillmeter\\Data\\мг/л");
    for (auto _ : state) benchmark::DoNotOptimize(reg.SetStringValue(kRoot, kKey, "Text", text));
    state.SetItemsProcessed(state.iterations());
}

void GetString(benchmark::State& state) {
    cRegistry reg;
    reg.CreateKey(kRoot, kKey);
    reg.SetStringValue(kRoot, kKey, "Text", QStringLiteral("C:\\Quillmeter\\Data\\мг/л"));
    QString text;
    for (auto _ : state) benchmark::DoNotOptimize(reg.GetStringValue(kRoot, kKey, "Text", text));
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(SetDWORD);
BENCHMARK(GetDWORD);
BENCHMARK(SetString);
BENCHMARK(GetString);

int main(int argc, char** argv) {
    // Never the user's settings.
    QTemporaryDir folder;
    // Every benchmark's cRegistry works on this file rather than the user's settings.
    RegUseStore((folder.path() + "/registry.db").toStdString());
    const int result = RunBenchmarks(argc, argv);
    // Runs while the folder still exists; the folder is removed only when main returns.
    RegUseStore("");
    return result;
}
