// How fast the signal generator computes frames of all eight channels,
// against the highest rate it offers (10000 frames per second): the plug-in
// bin/Drivers/oscill.adc is loaded by path and asked for one frame at a time.
#include "RunBenchmarks.h"
#include "ComModule.h"
#include "EntryPoints.h"
#include "IADC.h"
#include "IADC3.h"
#include "IClassFactory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {

constexpr CLSID CLSID_Oscillator = MakeGuid("{6704F9B0-D6AB-4DED-8D10-31D734DBCBDB}");

// The plug-in's path from the build tree: bench/bin/ beside bin/Drivers/.
QString PluginPath() {
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    const QString dir = QFileInfo(QString::fromLocal8Bit(self, length > 0 ? length : 0)).absolutePath();
    return QDir(dir).absoluteFilePath("../../bin/Drivers/oscill.adc");
}

IADC3* CreateOscillator() {
    HMODULE module = CoLoadLibrary(PluginPath(), true);
    if (!module) return nullptr;
    IClassFactory* factory = nullptr;
    if (CallGetClassObject(GetProcAddress(module, "DllGetClassObject"), CLSID_Oscillator, IID_IClassFactory,
                           reinterpret_cast<void**>(&factory)) != S_OK)
        return nullptr;
    IADC3* adc3 = nullptr;
    factory->CreateInstance(nullptr, IID_IADC3, reinterpret_cast<void**>(&adc3));
    factory->Release();
    return adc3;
}

void FramesOfEightChannels(benchmark::State& state) {
    IADC3* adc3 = CreateOscillator();
    if (!adc3) {
        state.SkipWithError("bin/Drivers/oscill.adc cannot be loaded");
        return;
    }
    SAFEARRAY* list = SafeArrayCreateVector(VT_I2, 0, 8);
    for (std::int16_t i = 0; i < 8; ++i) static_cast<std::int16_t*>(list->pvData)[i] = i;
    adc3->put_InputChannels(&list);
    SafeArrayDestroy(list);
    float rateMax = 0;
    adc3->get_RateMax(&rateMax);

    for (auto _ : state) {
        SAFEARRAY* frame = nullptr;
        adc3->GetKadr(&frame);
        benchmark::DoNotOptimize(frame->pvData);
        SafeArrayDestroy(frame);
    }
    const double frames = double(state.iterations());
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["RateMax"] = rateMax;
    adc3->Release();
}

}  // namespace

BENCHMARK(FramesOfEightChannels);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
