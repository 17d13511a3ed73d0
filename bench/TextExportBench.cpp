// Text export of a 16-channel block of 10^6 rows with its time column, as the
// export dialog writes it (parts handed to SaveFile, whose file replaces the
// target once complete and synced):
// - ExportToFile: the whole export, what the user waits for (goal >= 300 MB/s
//   of text);
// - MakeTextOnly: the same text made and thrown away, the formatting's share;
// - WriteSameBytes: as many bytes in parts of the same sizes written to the
//   same kind of file, the baseline.
#include "BenchBlock.h"
#include "Formats.h"
#include "GDIutils.h"
#include "RunBenchmarks.h"
#include "SaveFile.h"
#include "TextExport.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int Channels = 16;
std::int64_t Rows = 1'000'000;
QString Folder;

// A ramp per channel at 3276.7 codes per volt and 10 kHz (the "Time, ms"
// column): every 16-bit code occurs, each channel's table is made whole.
void MakeExportBlock() {
    MakeBenchBlock(Channels, Rows, 10000.0f,
                   [](int c, std::int64_t s) { return static_cast<std::int16_t>((s + c * 100) % 65536 - 32768); });
    Document.Blocks[0].Scale.assign(Channels, 3276.7f);
    Document.Blocks[0].Start = 45000.5;
    ReloadBlockCaches(0);
}

ExportJob BlockJob() {
    ExportJob job;
    job.ExportMode = ExportBlockToFile;
    job.Selected.fill(true);
    job.FirstChannel = 0;
    return job;
}

// The sizes of the parts an export hands over, and their total.
const std::vector<qsizetype>& PartSizes() {
    static const std::vector<qsizetype> sizes = [] {
        MakeExportBlock();
        ExportJob job = BlockJob();
        std::vector<qsizetype> s;
        WriteExportText(job, [&s](const QByteArray& part) {
            s.push_back(part.size());
            return true;
        });
        return s;
    }();
    return sizes;
}

void Report(benchmark::State& state, std::int64_t bytes) {
    state.SetBytesProcessed(bytes);
    state.counters["text_MB"] = static_cast<double>(bytes) / static_cast<double>(state.iterations()) / 1e6;
}

void ExportToFile(benchmark::State& state) {
    PartSizes();
    MakeExportBlock();
    const QString path = Folder + "/export.txt";
    std::int64_t bytes = 0;
    for (auto _ : state) {
        ExportJob job = BlockJob();
        const bool ok = bool(SaveFile(path, [&job](QIODevice& file) {
            return WriteExportText(job, [&file](const QByteArray& part) { return file.write(part) == part.size(); });
        }));
        if (!ok) state.SkipWithError("export failed");
        bytes += QFileInfo(path).size();
    }
    Report(state, bytes);
}

void MakeTextOnly(benchmark::State& state) {
    PartSizes();
    MakeExportBlock();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        ExportJob job = BlockJob();
        WriteExportText(job, [&bytes](const QByteArray& part) {
            benchmark::DoNotOptimize(part.constData());
            bytes += part.size();
            return true;
        });
    }
    Report(state, bytes);
}

void WriteSameBytes(benchmark::State& state) {
    const std::vector<qsizetype>& sizes = PartSizes();
    const qsizetype largest = *std::max_element(sizes.begin(), sizes.end());
    const QByteArray text(largest, 'x');
    const QString path = Folder + "/plain.txt";
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const bool ok = bool(SaveFile(path, [&](QIODevice& file) {
            for (qsizetype size : sizes) {
                if (file.write(text.constData(), size) != size) return false;
            }
            return true;
        }));
        if (!ok) state.SkipWithError("write failed");
        bytes += QFileInfo(path).size();
    }
    Report(state, bytes);
}

}  // namespace

BENCHMARK(WriteSameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(MakeTextOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(ExportToFile)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    Folder = folder.path();
    InitScaleSteps();
    InitFormats(QStringLiteral("Quillmeter"));
    return RunBenchmarks(argc, argv);
}
