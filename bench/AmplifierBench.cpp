// The live monitor's costs: one pass while it runs (a reading and the full
// redraw of the graph), and the processor time it takes while paused, over
// five seconds of an open window, against an event loop with no window at all.
// The paused figure is reported as "cpu_percent" of one core.
#include "RunBenchmarks.h"
#include "../tests/quill/mainwindow/ScriptedADC.h"

#include "Amplifier.h"
#include "Document.h"
#include "Formats.h"
#include "GDIutils.h"
#include "mADC.h"
#include "mMain.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

// A converter with three channels whose single readings make a ramp.
class RampADC final : public StubADC {
public:
    HRESULT get_ADCName(BSTR* value) override {
        *value = BstrFromQString(QStringLiteral("Ramp"));
        return S_OK;
    }
    HRESULT get_Bits(std::uint8_t* value) override {
        *value = 12;
        return S_OK;
    }
    HRESULT get_ChannelsCount(std::int16_t* value) override {
        *value = 3;
        return S_OK;
    }
    HRESULT get_ChannelUnitScale(std::int16_t*, std::int32_t* value) override {
        *value = 200;
        return S_OK;
    }
    HRESULT GetChannel(std::int16_t*, std::int16_t* value) override {
        *value = std::int16_t(next_++ % 4000 - 2000);
        return S_OK;
    }

private:
    int next_ = 0;
};

RampADC adc;

void Prepare() {
    static bool done = false;
    if (done) return;
    done = true;
    AppTitle = QStringLiteral("Quillmeter");
    InitFormats(AppTitle);
    InitGDI();
    InitDocumentDefaults();
    adc.AddRef();
    SetDriver(&adc);
    ReadADCInfo();
}

double ProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop for the given time and reports the processor time it took.
void MeasureLoop(benchmark::State& state, int milliseconds) {
    const double before = ProcessorSeconds();
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    const double used = ProcessorSeconds() - before;
    state.SetIterationTime(milliseconds / 1000.0);
    state.counters["cpu_percent"] = 100.0 * used / (milliseconds / 1000.0);
}

void MonitorPass(benchmark::State& state) {
    Prepare();
    Amplifier window;
    std::int16_t channel = 0;
    window.ShowChannel(channel);
    window.show();
    window.MonitorPass();
    for (auto _ : state) window.MonitorPass();
}

// Paused: the window is open and answers, but no pass runs and nothing is
// redrawn until something changes.
void PausedMonitor(benchmark::State& state) {
    Prepare();
    for (auto _ : state) {
        Amplifier window;
        std::int16_t channel = 0;
        window.ShowChannel(channel);
        window.show();
        QApplication::processEvents();
        window.SetPaused(true);
        MeasureLoop(state, int(state.range(0)));
        window.close();
    }
}

// The same event loop with no window: the floor of the measurement.
void IdleEventLoop(benchmark::State& state) {
    Prepare();
    for (auto _ : state) MeasureLoop(state, int(state.range(0)));
}

}  // namespace

BENCHMARK(MonitorPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(PausedMonitor)->Arg(5000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(IdleEventLoop)->Arg(5000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
