// Chart files and the text export: saving and loading a 16-channel chart in
// MB/s next to plain write/read of the same number of bytes, and building
// the export text in MB/s.
//   DocFileBench [--samples=N] [benchmark flags]   (N per channel, default 10^6)
#include "BlockStore.h"
#include "DialogService.h"
#include "DocFile.h"
#include "Document.h"
#include "Formats.h"
#include "GDIutils.h"
#include "TextExport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::int64_t SamplesPerChannel = 1000000;
QString Folder;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// One block of 16 channels holding `samples` frames of a ramp.
void MakeChart(std::int64_t samples) {
    InitDocumentDefaults();
    BlockRec b;
    b.Columns = 16;
    for (std::int16_t c = 0; c < 16; ++c) b.ChannelOf.push_back(c);
    b.Scale.assign(16, 3276.7f);
    b.Offset.assign(16, 0.0f);
    b.Rate = 10000.0f;
    b.Bits = 16;
    b.Start = 45000.5;
    std::int64_t left = samples;
    std::int16_t code = 0;
    while (left > 0) {
        PageRec page;
        page.Count = static_cast<std::int32_t>(std::min<std::int64_t>(left, PageSamples));
        page.Data.Reset(16, PageSamples);
        for (int s = 1; s <= page.Count; ++s) {
            std::int16_t* frame = page.Data.Frame(s);
            for (int c = 0; c < 16; ++c) frame[c] = static_cast<std::int16_t>(code + c * 100);
            ++code;
        }
        left -= page.Count;
        b.Pages.push_back(std::move(page));
    }
    b.PageCount = static_cast<std::int32_t>(b.Pages.size());
    b.Samples = static_cast<std::int32_t>(samples);
    Document.Blocks = {std::move(b)};
    Document.Caches.assign(1, BlockCache{});
    Document.Header.BlockCount = 1;
    Document.Header.CurBlock = 0;
    Document.Header.TotalSamples = static_cast<std::int32_t>(samples);
}

// Plain write of `bytes` bytes in 1 MiB chunks, synced like the chart's
// temporary file before it replaces the target.
void PlainWrite(const QString& path, std::int64_t bytes) {
    static const std::vector<char> chunk(1 << 20, 'x');
    const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (std::int64_t done = 0; done < bytes;) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(bytes - done, chunk.size()));
        if (::write(fd, chunk.data(), n) <= 0) break;
        done += static_cast<std::int64_t>(n);
    }
    ::fdatasync(fd);
    ::close(fd);
}

void PlainRead(const QString& path) {
    static std::vector<char> chunk(1 << 20);
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY);
    while (::read(fd, chunk.data(), chunk.size()) > 0) {
    }
    ::close(fd);
}

void SaveChart(benchmark::State& state) {
    MakeChart(SamplesPerChannel);
    const QString chart = Folder + "/bench.qmc";
    const QString plain = Folder + "/plain.bin";
    double saveSeconds = 0;
    double plainSeconds = 0;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        if (!SaveDocumentFile(chart)) state.SkipWithError("save failed");
        const double t = Seconds(start);
        state.SetIterationTime(t);
        saveSeconds += t;
        bytes = QFileInfo(chart).size();
        start = Clock::now();
        PlainWrite(plain, bytes);
        plainSeconds += Seconds(start);
    }
    const double n = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes * n));
    state.counters["file_MB"] = bytes / 1e6;
    state.counters["save_MB/s"] = bytes * n / saveSeconds / 1e6;
    state.counters["plain_write_MB/s"] = bytes * n / plainSeconds / 1e6;
    state.counters["save/plain_time"] = saveSeconds / plainSeconds;
}

void LoadChart(benchmark::State& state) {
    MakeChart(SamplesPerChannel);
    const QString chart = Folder + "/bench.qmc";
    SaveDocumentFile(chart);
    Document.Blocks.clear();  // keep one copy of the samples in memory
    const std::int64_t bytes = QFileInfo(chart).size();
    double loadSeconds = 0;
    double plainSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        if (!LoadDocumentFile(chart)) state.SkipWithError("load failed");
        const double t = Seconds(start);
        state.SetIterationTime(t);
        loadSeconds += t;
        start = Clock::now();
        PlainRead(chart);
        plainSeconds += Seconds(start);
    }
    LoadDocument = DocumentRec{};
    const double n = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes * n));
    state.counters["file_MB"] = bytes / 1e6;
    state.counters["load_MB/s"] = bytes * n / loadSeconds / 1e6;
    state.counters["plain_read_MB/s"] = bytes * n / plainSeconds / 1e6;
    state.counters["load/plain_time"] = loadSeconds / plainSeconds;
}

// The export text of a 16-channel block (at most 10^5 samples: the channel
// caches the export reads take 8 bytes per sample and channel).
void ExportText(benchmark::State& state) {
    MakeChart(std::min<std::int64_t>(SamplesPerChannel, 100000));
    ReloadBlockCaches(0);
    ExportJob job;
    job.ExportMode = ExportBlockToFile;
    job.Selected.fill(true);
    job.FirstChannel = 0;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const QString text = BuildExportText(job);
        bytes += text.size();  // one ANSI byte per character
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetBytesProcessed(bytes);
    state.counters["text_MB"] = static_cast<double>(bytes) / state.iterations() / 1e6;
}

BENCHMARK(SaveChart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(LoadChart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(ExportText)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--samples=", 0) == 0) {
            SamplesPerChannel = std::stoll(arg.substr(10));
        } else {
            args.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(args.size());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(count, args.data());
    QTemporaryDir folder;
    Folder = folder.path();
    InitScaleSteps();
    InitFormats(QStringLiteral("Quillmeter"));
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
