// Chart files and the text export: saving a 16-channel chart next to a
// plain write of the same bytes; loading it, and opening and appending it in
// the main window until its graphs are drawn, each from a cold file (its
// pages dropped from the system's cache first) next to a plain read of the
// same cold file into freshly allocated memory; the text export written to a
// file in MB/s of text.
//   DocFileBench [--samples=N] [--rows=R] [benchmark flags]
//   (N per channel, default 10^7; R export rows, default 10^6)
#include "BlockStore.h"
#include "CacheBuilder.h"
#include "DialogService.h"
#include "DocFile.h"
#include "Document.h"
#include "Formats.h"
#include "GDIutils.h"
#include "ProgramSettings.h"
#include "Record.h"
#include "SaveFile.h"
#include "TextExport.h"
#include "mADC.h"
#include "mMain.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

std::int64_t SamplesPerChannel = 10000000;
std::int64_t ExportRows = 1000000;
QString Folder;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Processor time of every thread of the process so far, user and system.
double ProcessSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// One block of 16 channels holding `samples` frames of a ramp, drawn in 16 graphs.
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

// The chart of SamplesPerChannel samples, written once for every benchmark
// that reads it; the document keeps no blocks afterwards.
QString ChartFile() {
    static QString chart;
    if (chart.isEmpty()) {
        MakeChart(SamplesPerChannel);
        chart = Folder + "/bench.qmc";
        if (!SaveDocumentFile(chart)) chart.clear();
        InitDocumentDefaults();
    }
    return chart;
}

// Drops the file's pages from the system's cache, so the next read comes
// from the disk as it does when a user opens a file written long ago.
void DropFilePages(const QString& path) {
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY);
    if (fd < 0) return;
    ::fsync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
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

// The whole cold file into memory allocated for it, as a load must: the
// pages' first touch is part of the cost. Its wall time in seconds; the
// processor time it took is added to *cpu.
double PlainRead(const QString& path, std::int64_t bytes, double* cpu = nullptr) {
    DropFilePages(path);
    const double cpuStart = ProcessSeconds();
    const auto start = Clock::now();
    std::unique_ptr<char[]> memory(new char[static_cast<std::size_t>(bytes)]);
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY);
    for (std::int64_t done = 0; done < bytes;) {
        const ssize_t n = ::read(fd, memory.get() + done, static_cast<std::size_t>(std::min<std::int64_t>(bytes - done, 1 << 24)));
        if (n <= 0) break;
        done += n;
    }
    ::close(fd);
    benchmark::DoNotOptimize(memory.get());
    const double wall = Seconds(start);
    memory.reset();
    if (cpu) *cpu += ProcessSeconds() - cpuStart;
    return wall;
}

// Bytes the allocator has handed out and not taken back, every thread's.
std::int64_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
}

// Samples (one channel's code each) the document holds.
std::int64_t DocumentSamples(const DocumentRec& doc) {
    std::int64_t samples = 0;
    for (const BlockRec& block : doc.Blocks) samples += static_cast<std::int64_t>(block.Samples) * block.Columns;
    return samples;
}

// Bytes the document's structures hold per sample: pages, caches and
// summaries (the renderer's columns and what the allocator adds are not in).
double DocumentBytesPerSample(const DocumentRec& doc) {
    std::size_t bytes = 0;
    for (std::size_t b = 0; b < doc.Blocks.size(); ++b) {
        const BlockRec& block = doc.Blocks[b];
        for (const PageRec& page : block.Pages) bytes += page.Data.Codes().capacity() * 2 + sizeof(PageRec);
        if (b >= doc.Caches.size()) continue;
        for (const ChannelCache& channel : doc.Caches[b].Channels) {
            bytes += channel.Pages.capacity() * sizeof(PageCache);
            for (const PageCache& page : channel.Pages) {
                bytes += page.Short.capacity() * 2 + (page.Wide.capacity() + page.Runs.capacity() + page.Runs2.capacity()) * 4;
            }
        }
    }
    const std::int64_t samples = DocumentSamples(doc);
    return samples ? double(bytes) / double(samples) : 0;
}

// Answers the main window's file dialog with the chart; any message box
// (a refusal, a question) is counted and answered No.
class ChartDialogs : public DialogHandler {
public:
    QString File;
    int Messages = 0;
    int MsgBox(const QString&, int, const QString&, QWidget*) override {
        ++Messages;
        return IDNO;
    }
    FileDialogAnswer FileDialog(const FileDialogRequest&) override { return {true, File, 0}; }
};

std::unique_ptr<Record> window;

// The main window as the program shows it, in analysis mode, 16 graphs.
Record& Window() {
    if (!window) {
        QLocale::setDefault(QLocale::c());
        AppTitle = QStringLiteral("Quillmeter");
        InitGDI();
        InitDocumentDefaults();
        ProgramSettings.GCount = 16;
        AnalysisMode = true;
        window = std::make_unique<Record>();
        window->resize(1600, 1000);
        window->show();
        QApplication::processEvents();
    }
    return *window;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Open or Append of the cold chart in the main window, from the command to
// the graphs drawn, against plain reads of the same cold file just before
// and just after (the machine is shared: each round's ratio is taken against
// its own baseline, and the median round reported); the bytes the document
// and the window took on per sample read.
void OpenInWindow(benchmark::State& state, bool append) {
    const QString chart = ChartFile();
    if (chart.isEmpty()) {
        state.SkipWithError("chart not written");
        return;
    }
    Record& window = Window();
    ChartDialogs dialogs;
    dialogs.File = chart;
    DialogHandler* previous = SetDialogHandler(&dialogs);
    const std::int64_t bytes = QFileInfo(chart).size();
    double openSeconds = 0;
    double plainSeconds = 0;
    std::vector<double> ratios;
    double openCpu = 0;
    double plainCpu = 0;
    double perSample = 0;
    double documentPerSample = 0;
    for (auto _ : state) {
        // An empty document of the same graphs before each round; Append
        // adds to the chart opened (Append needs a document with blocks).
        Modified = false;
        window.mnuNew->trigger();
        if (append) window.mnuOpen->trigger();
        QApplication::processEvents();
        const std::int32_t samplesBefore = Document.Header.TotalSamples;
        const double before = PlainRead(chart, bytes, &plainCpu);
        DropFilePages(chart);
        const std::int64_t heapBefore = HeapInUse();
        const double cpuStart = ProcessSeconds();
        const auto start = Clock::now();
        (append ? window.mnuAppend : window.mnuOpen)->trigger();
        QApplication::processEvents();
        const double t = Seconds(start);
        openCpu += ProcessSeconds() - cpuStart;
        state.SetIterationTime(t);
        const std::int64_t heapAfter = HeapInUse();
        const double after = PlainRead(chart, bytes, &plainCpu);
        openSeconds += t;
        plainSeconds += (before + after) / 2;
        ratios.push_back(t / ((before + after) / 2));
        if (dialogs.Messages > 0 || Document.Header.TotalSamples != samplesBefore + SamplesPerChannel) {
            state.SkipWithError("the chart was not read");
            break;
        }
        const std::int64_t samples = SamplesPerChannel * 16;
        perSample = double(heapAfter - heapBefore) / double(samples);
        documentPerSample = DocumentBytesPerSample(Document);
    }
    Modified = false;
    window.mnuNew->trigger();
    SetDialogHandler(previous);
    const double n = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes * n));
    state.counters["file_MB"] = bytes / 1e6;
    state.counters["plain_read_MB/s"] = bytes * n / plainSeconds / 1e6;
    state.counters[append ? "append/plain_time" : "open/plain_time"] = Median(ratios);
    state.counters[append ? "append/plain_total" : "open/plain_total"] = openSeconds / plainSeconds;
    // Processor time, every thread's, against the plain reads' (two a round).
    state.counters[append ? "append/plain_cpu" : "open/plain_cpu"] = openCpu / (plainCpu / 2);
    // Everything the open added: pages, caches, summaries, the renderer's
    // columns and the allocator's own share.
    state.counters["bytes_per_sample"] = perSample;
    state.counters["document_bytes_per_sample"] = documentPerSample;
}

void OpenChart(benchmark::State& state) { OpenInWindow(state, false); }
void AppendChart(benchmark::State& state) { OpenInWindow(state, true); }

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

// The reader alone (no caches, no window) on the cold chart.
void LoadChart(benchmark::State& state) {
    const QString chart = ChartFile();
    const std::int64_t bytes = QFileInfo(chart).size();
    double loadSeconds = 0;
    double plainSeconds = 0;
    for (auto _ : state) {
        LoadDocument = DocumentRec{};
        plainSeconds += PlainRead(chart, bytes);
        DropFilePages(chart);
        const auto start = Clock::now();
        if (!LoadDocumentFile(chart)) state.SkipWithError("load failed");
        const double t = Seconds(start);
        state.SetIterationTime(t);
        loadSeconds += t;
    }
    LoadDocument = DocumentRec{};
    const double n = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes * n));
    state.counters["file_MB"] = bytes / 1e6;
    state.counters["load_MB/s"] = bytes * n / loadSeconds / 1e6;
    state.counters["plain_read_MB/s"] = bytes * n / plainSeconds / 1e6;
    state.counters["load/plain_time"] = loadSeconds / plainSeconds;
}

// The export of a 16-channel block of ExportRows rows with its time column,
// streamed into a file that replaces the target once complete.
void ExportText(benchmark::State& state) {
    MakeChart(ExportRows);
    ReloadBlockCaches(0);
    ExportJob job;
    job.ExportMode = ExportBlockToFile;
    job.Selected.fill(true);
    job.FirstChannel = 0;
    const QString path = Folder + "/export.txt";
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const bool ok = bool(SaveFile(path, [&job](QIODevice& file) {
            return WriteExportText(job, [&file](const QByteArray& part) { return file.write(part) == part.size(); });
        }));
        if (!ok) state.SkipWithError("export failed");
        bytes += QFileInfo(path).size();
    }
    state.SetBytesProcessed(bytes);
    state.counters["text_MB"] = static_cast<double>(bytes) / state.iterations() / 1e6;
}

BENCHMARK(SaveChart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
// Cold reads wait on the disk: wall time is what the user waits.
BENCHMARK(LoadChart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(OpenChart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(AppendChart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);
BENCHMARK(ExportText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--samples=", 0) == 0) {
            SamplesPerChannel = std::stoll(arg.substr(10));
        } else if (arg.rfind("--rows=", 0) == 0) {
            ExportRows = std::stoll(arg.substr(7));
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
    window.reset();
    return 0;
}
