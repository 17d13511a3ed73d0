// Sustained streaming of a ten-minute recording (8 and 16 channels at 10 kHz,
// one poll per 20 ms: 200 frames) into a recording file:
// - Streaming: every poll takes a new InputData array from a driver and hands
//   it to the recording-file writer (head, channel records, ByteCount at the
//   close), the way Spooler's poll does; lost_frames counts the frames handed
//   over that the closed file does not hold;
// - PlainWrite: the same frame bytes written with write() per poll into a file
//   in the same folder, the baseline. The ratio of the two frames-per-second
//   figures is what the writer costs.
#include "../tests/support/StubADC.h"
#include "mFile.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

constexpr int MaxChannels = 16;
constexpr int PollFrames = 200;
constexpr std::int64_t Frames = 10 * 60 * 10000;  // ten minutes at 10 kHz
constexpr std::int64_t Polls = Frames / PollFrames;

// The frames a converter would deliver, one poll's worth of the most
// channels, row fastest; fewer channels take the front of it.
const std::vector<std::int16_t>& PollCodes() {
    static const std::vector<std::int16_t> codes = [] {
        std::vector<std::int16_t> c(std::size_t(MaxChannels) * PollFrames);
        for (std::size_t i = 0; i < c.size(); ++i) c[i] = std::int16_t(i * 37);
        return c;
    }();
    return codes;
}

// Hands over one new array per call, as a driver's InputData does (the ring
// copy into a fresh array included).
class BenchADC final : public StubADC {
public:
    explicit BenchADC(int channels) : channels_(channels) {}
    HRESULT get_InputData(SAFEARRAY** value) override {
        SAFEARRAYBOUND bounds[2] = {{ULONG(channels_), 0}, {PollFrames + 1, 0}};
        SAFEARRAY* array = SafeArrayCreate(VT_I2, 2, bounds);
        auto* codes = static_cast<std::int16_t*>(array->pvData);
        for (int r = 0; r < channels_; ++r) codes[r] = std::int16_t(r);
        std::memcpy(codes + channels_, PollCodes().data(), std::size_t(channels_) * PollFrames * sizeof(std::int16_t));
        *value = array;
        return S_OK;
    }

private:
    int channels_;
};

// A folder of this run's own, removed when the program ends. Were it not
// made, its file paths are empty and creating the files fails.
const QTemporaryDir& Folder() {
    static const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/spooler-bench-XXXXXX"));
    return folder;
}

void BM_Streaming(benchmark::State& state) {
    const int channels = int(state.range(0));
    InitRecordingFile();
    BenchADC driver(channels);
    std::int64_t lost = 0;
    RecordingFile().OutputFile = Folder().filePath(QStringLiteral("stream.bin"));
    RecordingFile().BinaryOutput = true;
    for (auto _ : state) {
        RecordingFile().BytesPerFrame = 0;
        RecordingFile().ByteCountPos = 0;
        RecordingFile().TotalFrames = 0;
        RecordingFile().DataHeader.ByteCount = 0;
        RecordingFile().RecordingHeader.SampleRate = 10000;
        if (!CreateRecordingFile()) {
            state.SkipWithError("the file cannot be created");
            return;
        }
        for (std::int64_t p = 0; p < Polls; ++p) {
            if (!WriteRecordingBlock(driver)) {
                state.SkipWithError("a write failed");
                return;
            }
        }
        if (!CloseRecordingFile()) {
            state.SkipWithError("the file could not be completed");
            return;
        }
        const auto held = std::int64_t(RecordedSampleBytes() / std::uint64_t(channels * 2));
        lost += Frames - held;
    }
    state.SetItemsProcessed(state.iterations() * Frames);
    state.SetBytesProcessed(state.iterations() * Frames * channels * 2);
    state.counters["lost_frames"] = double(lost);
    QFile::remove(RecordingFile().OutputFile);
}

void BM_PlainWrite(benchmark::State& state) {
    const int channels = int(state.range(0));
    const QByteArray path = QFile::encodeName(Folder().filePath(QStringLiteral("plain.bin")));
    const auto* bytes = reinterpret_cast<const char*>(PollCodes().data());
    const std::size_t size = std::size_t(channels) * PollFrames * sizeof(std::int16_t);
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            state.SkipWithError("the file cannot be created");
            return;
        }
        for (std::int64_t p = 0; p < Polls; ++p) {
            if (::write(fd, bytes, size) != ssize_t(size)) {
                state.SkipWithError("a write failed");
                ::close(fd);
                return;
            }
        }
        ::close(fd);
    }
    state.SetItemsProcessed(state.iterations() * Frames);
    state.SetBytesProcessed(state.iterations() * Frames * channels * 2);
    QFile::remove(QFile::decodeName(path));
}

BENCHMARK(BM_Streaming)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainWrite)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
