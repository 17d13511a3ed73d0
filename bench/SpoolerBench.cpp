// Sustained streaming of a ten-minute recording (8 channels at 10 kHz, one
// poll per 20 ms: 200 frames) into a recording file:
// - Streaming: every poll takes a new InputData array from a driver and hands
//   it to the recording-file writer (head, channel records, ByteCount at the
//   close), the way Spooler's poll does;
// - PlainWrite: the same frame bytes written with write() per poll into a file
//   in the same folder, the baseline. The ratio of the two frames-per-second
//   figures is what the writer costs.
#include "../tests/support/StubADC.h"
#include "mFile.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

constexpr int Channels = 8;
constexpr int PollFrames = 200;
constexpr std::int64_t Frames = 10 * 60 * 10000;  // ten minutes at 10 kHz
constexpr std::int64_t Polls = Frames / PollFrames;

// The frames a converter would deliver, one poll's worth, row fastest.
const std::vector<std::int16_t>& PollCodes() {
    static const std::vector<std::int16_t> codes = [] {
        std::vector<std::int16_t> c(std::size_t(Channels) * PollFrames);
        for (std::size_t i = 0; i < c.size(); ++i) c[i] = std::int16_t(i * 37);
        return c;
    }();
    return codes;
}

// Hands over one new array per call, as a driver's InputData does (the ring
// copy into a fresh array included).
class BenchADC final : public StubADC {
public:
    HRESULT get_InputData(SAFEARRAY** value) override {
        SAFEARRAYBOUND bounds[2] = {{Channels, 0}, {PollFrames + 1, 0}};
        SAFEARRAY* array = SafeArrayCreate(VT_I2, 2, bounds);
        auto* codes = static_cast<std::int16_t*>(array->pvData);
        for (int r = 0; r < Channels; ++r) codes[r] = std::int16_t(r);
        std::memcpy(codes + Channels, PollCodes().data(), PollCodes().size() * sizeof(std::int16_t));
        *value = array;
        return S_OK;
    }
};

QString Folder() {
    const QString folder = QDir::tempPath() + QStringLiteral("/spooler-bench");
    QDir().mkpath(folder);
    return folder;
}

void BM_Streaming(benchmark::State& state) {
    InitRecordingFile();
    BenchADC driver;
    RecordingFile().OutputFile = Folder() + QStringLiteral("/stream.bin");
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
        CloseRecordingFile();
    }
    state.SetItemsProcessed(state.iterations() * Frames);
    state.SetBytesProcessed(state.iterations() * Frames * Channels * 2);
    QFile::remove(RecordingFile().OutputFile);
}

void BM_PlainWrite(benchmark::State& state) {
    const QByteArray path = QFile::encodeName(Folder() + QStringLiteral("/plain.bin"));
    const auto* bytes = reinterpret_cast<const char*>(PollCodes().data());
    const std::size_t size = PollCodes().size() * sizeof(std::int16_t);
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
    state.SetBytesProcessed(state.iterations() * Frames * Channels * 2);
    QFile::remove(QFile::decodeName(path));
}

BENCHMARK(BM_Streaming)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
