// Spooler recording 16 channels at the converter's highest rate (the
// sixteen-channel test driver: a worker thread at 20 kHz, a 32768-frame ring)
// for 60 s, through the window as a user starts and stops it, into a file in
// a temporary folder. SPOOLER_SUSTAINED_SECONDS sets a shorter (or longer)
// run. Reported:
// - frames_expected: the rate times the time the driver surely recorded
//   (from the start's return to the stop's call);
// - frames_in_file: the frames the closed file holds;
// - frames_lost: frames expected but missing, plus frames out of sequence
//   (the driver's frame c holds (c * 16 + channel) modulo 2^15), plus the
//   frames a real board would have overwritten when a poll found the ring
//   full (at least those due since the last poll beyond the ring's size;
//   this driver waits for room instead and catches up);
// - ring_full_polls: polls that found the driver's ring full;
// - longest_poll_gap_ms: the longest time between two polls.
#include "../tests/spooler/RecordingLayout.h"
#include "DialogService.h"
#include "IADC.h"
#include "IClassFactory.h"
#include "ComModule.h"
#include "EntryPoints.h"
#include "TypeLib.h"
#include "../spooler/frmMain.h"
#include "../spooler/mMain.h"
#include "mFile.h"

#include "RunBenchmarks.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

int Seconds() {
    const char* text = std::getenv("SPOOLER_SUSTAINED_SECONDS");
    return text && std::atoi(text) > 0 ? std::atoi(text) : 60;
}

QTemporaryDir& Folder() {
    static QTemporaryDir folder;
    return folder;
}

// Any message box means the recording failed: counted and closed.
class Answers final : public DialogHandler {
public:
    int MsgBox(const QString& text, int, const QString&, QWidget*) override {
        Boxes.append(text);
        return IDOK;
    }
    FileDialogAnswer FileDialog(const FileDialogRequest&) override { return {}; }
    QStringList Boxes;
};

#ifdef SIXTEEN_DRIVER_PATH
// The driver object of a plug-in file, made the way the converter manager
// makes it: the class named in the file's type library, from its factory.
IADC* LoadDriver(const QString& path) {
    ITypeLib* lib = nullptr;
    if (FAILED(LoadTypeLib(OleStr(path), &lib))) return nullptr;
    CLSID clsid{};
    bool found = false;
    for (UINT i = 0; i < lib->GetTypeInfoCount() && !found; ++i) {
        TYPEKIND kind;
        ITypeInfo* info = nullptr;
        if (FAILED(lib->GetTypeInfoType(i, &kind)) || kind != TKIND_COCLASS) continue;
        if (FAILED(lib->GetTypeInfo(i, &info))) continue;
        TYPEATTR* attr = nullptr;
        if (SUCCEEDED(info->GetTypeAttr(&attr))) {
            clsid = attr->guid;
            info->ReleaseTypeAttr(attr);
            found = true;
        }
        info->Release();
    }
    lib->Release();
    if (!found) return nullptr;
    HMODULE module = CoLoadLibrary(path, true);
    if (!module) return nullptr;
    IClassFactory* factory = nullptr;
    if (CallGetClassObject(GetProcAddress(module, "DllGetClassObject"), clsid, IID_IClassFactory,
                           reinterpret_cast<void**>(&factory)) != S_OK)
        return nullptr;
    IUnknown* object = nullptr;
    factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object));
    factory->Release();
    if (!object) return nullptr;
    IADC* adc = nullptr;
    object->QueryInterface(IID_IADC, reinterpret_cast<void**>(&adc));
    object->Release();
    return adc;
}
#endif

void RunEventsFor(qint64 ms) {
    QEventLoop loop;
    QTimer::singleShot(int(ms), &loop, &QEventLoop::quit);
    loop.exec();
}

void SixteenChannelsSustained(benchmark::State& state) {
#ifndef SIXTEEN_DRIVER_PATH
    state.SkipWithError("the sixteen-channel test driver is not built (configure with the tests on)");
    for (auto _ : state) {
    }
#else
    using namespace spooler;
    IADC* adc = LoadDriver(QStringLiteral(SIXTEEN_DRIVER_PATH));
    if (!adc) {
        state.SkipWithError("the sixteen-channel driver cannot be loaded");
        return;
    }
    Answers answers;
    DialogHandler* previous = SetDialogHandler(&answers);
    InitRecordingFile();
    BuildRateTable();
    auto window = std::make_unique<frmMain>();
    SetDriver(adc);  // the program's reference now
    ReadADCProperties();
    window->UpdateADC();
    window->cmdChSel[0]->click();  // all channels
    const float rate = ADCProperties.RateMax;
    window->cboRate->setEditText(QString::number(rate));
    const QString file = Folder().filePath(QStringLiteral("sixteen.bin"));
    ChooseOutputName(file, QStringLiteral("sixteen.bin"));

    // The longest gap between polls and the polls that found the ring full.
    QElapsedTimer gap;
    qint64 longestGap = 0;
    std::int64_t fullPolls = 0;
    std::int64_t overrun = 0;
    QObject::connect(&window->tmrGet, &QTimer::timeout, [&] {
        const qint64 since = gap.isValid() ? gap.elapsed() : 0;
        longestGap = std::max(longestGap, since);
        gap.start();
        const RecordingFileRec& rec = RecordingFile();
        if (rec.BufferFrames > 0 && rec.LastFrames >= rec.BufferFrames) {
            ++fullPolls;
            // At least the frames due since the last poll beyond what the ring holds.
            overrun += std::max<std::int64_t>(0, std::int64_t(double(since) * double(rate) / 1000.0) - rec.BufferFrames);
        }
    });

    qint64 recorded = 0;
    for (auto _ : state) {
        window->tbFile_ButtonClick(3);
        QElapsedTimer clock;
        clock.start();
        if (!Recording) {
            state.SkipWithError("the recording did not start");
            break;
        }
        RunEventsFor(qint64(Seconds()) * 1000);
        recorded = clock.elapsed();
        window->tbFile_ButtonClick(3);
    }
    window.reset();
    SetDriver(nullptr);
    SetDialogHandler(previous);
    if (!answers.Boxes.isEmpty()) {
        state.SkipWithError(answers.Boxes.first().toStdString().c_str());
        return;
    }

    QFile in(file);
    in.open(QIODevice::ReadOnly);
    const layout::Recording r = layout::Read(in.readAll());
    if (!r.Valid || r.Channels.size() != 16u) {
        state.SkipWithError("the file cannot be read back");
        return;
    }
    const auto inFile = std::int64_t(r.Samples.size() / 16);
    std::int64_t outOfSequence = 0;
    for (std::int64_t k = 0; k < inFile; ++k) {
        for (std::int64_t ch = 0; ch < 16; ++ch) {
            const std::size_t i = std::size_t(k * 16 + ch);
            if (r.Samples[i] != std::int16_t(i & 0x7FFF)) {
                ++outOfSequence;
                break;
            }
        }
    }
    const auto expected = std::int64_t(double(recorded) * double(rate) / 1000.0);
    state.counters["seconds"] = double(recorded) / 1000.0;
    state.counters["rate_hz"] = rate;
    state.counters["frames_expected"] = double(expected);
    state.counters["frames_in_file"] = double(inFile);
    state.counters["frames_lost"] = double(std::max<std::int64_t>(0, expected - inFile) + outOfSequence + overrun);
    state.counters["ring_full_polls"] = double(fullPolls);
    state.counters["longest_poll_gap_ms"] = double(longestGap);
    QFile::remove(file);
#endif
}

}  // namespace

BENCHMARK(SixteenChannelsSustained)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!Folder().isValid()) return 1;
    return RunBenchmarks(argc, argv);
}
