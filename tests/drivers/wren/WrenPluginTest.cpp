// WrenEVM as a program sees it: created through the converter manager,
// found by power-cycling the ports until the simulated converter module
// answers on the control lines, configured from rate and range, recording
// at 8 Hz on its thread; a module that stops answering for a second's
// frames ends the recording.
#include "ConverterModuleSimulator.h"
#include "ModalDialogs.h"
#include "SerialDriverHarness.h"
#include "SimulatedLine.h"
#include "TestSupport.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDialog>
#include <QLabel>
#include <QPushButton>

using namespace serialtest;
using quilltest::WaitUntil;

namespace {

// Counts by 100 from the module's first reading.
std::int16_t Hundreds(std::int64_t n) { return std::int16_t(100 * n); }

std::int32_t Scale(const Adc& adc) {
    std::int16_t index = 0;
    std::int32_t scale = 0;
    adc->get_ChannelUnitScale(&index, &scale);
    return scale;
}

TEST(WrenPlugin, FindsConfiguresAndRecordsAt8Hz) {
    ModuleOnCom3 bench(Hundreds);
    Adc adc("WrenEVM");
    ASSERT_TRUE(adc);
    // The rate and range this case starts from: the device is the process's,
    // and earlier cases may have left others (and a configuration, so the
    // scale before any is the module's to test).
    adc.SetRate(8);
    adc.SetRange(0, 0);
    ASSERT_TRUE(adc.Test()) << adc.LastError().toStdString();
    EXPECT_EQ(adc.BasePort(), 0x3E8);
    EXPECT_EQ(bench.module.LastWritten(), 0x8D) << "rate 8, range 0";
    adc.SetRate(50);
    adc.SetRange(0, 1);
    EXPECT_EQ(bench.module.LastWritten(), 0x82);
    EXPECT_EQ(Scale(adc), 2560);
    adc.SetRange(0, 0);
    adc.SetRate(8);
    EXPECT_EQ(bench.module.LastWritten(), 0x8D);
    adc.Enable(0);
    QElapsedTimer clock;  // the fifth frame is due 500 ms after the start
    clock.start();
    ASSERT_TRUE(adc.Start()) << adc.LastError().toStdString();
    std::vector<std::int16_t> values;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (auto& f : adc.TakeFrames()) values.push_back(f[0]);
            return values.size() >= 5;
        },
        5000));
    const qint64 elapsed = clock.elapsed();
    adc->StopRecord();
    EXPECT_FALSE(adc.Busy());
    EXPECT_GE(elapsed, 4 * 125 - 50) << "paced at 8 frames a second";
    for (std::size_t i = 1; i < values.size(); ++i) EXPECT_EQ(values[i], values[i - 1] + 100) << "one result per frame";
    std::int16_t index = 0, value = 0;
    adc->GetChannel(&index, &value);
    EXPECT_EQ(value % 100, 0);
    EXPECT_GT(value, values.back());
}

TEST(WrenPlugin, AModuleThatStopsAnsweringEndsTheRecording) {
    ModuleOnCom3 bench(Hundreds);
    Adc adc("WrenEVM");
    ASSERT_TRUE(adc.Test());
    adc.SetRate(50);
    adc.Enable(0);
    ASSERT_TRUE(adc.Start());
    std::vector<std::int16_t> values;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (auto& f : adc.TakeFrames()) values.push_back(f[0]);
            return values.size() >= 3;
        },
        5000));
    bench.module.SetAnswering(false);
    ASSERT_TRUE(WaitUntil([&] { return !adc.Busy(); }, 5000)) << "not zeros for ever";
    for (auto& f : adc.TakeFrames()) values.push_back(f[0]);
    EXPECT_EQ(adc.LastError(), "WrenEVM on COM3 does not answer!");
    // Missed acknowledges were stored as 0 meanwhile, and nothing else after
    // the first: a second of them by the driver's pacing, 50 at 50 frames a
    // second, however late a busy machine ran its thread.
    const auto silent = std::find(values.begin(), values.end(), 0);
    EXPECT_EQ(values.end() - silent, 50);
    EXPECT_EQ(std::count(silent, values.end(), 0), values.end() - silent);
    adc->StopRecord();
}

TEST(WrenPlugin, NoModuleNoDetection) {
    for (int p = 1; p <= 8; ++p) SetComPortDevice(p, "/dev/absent-serial-port");
    Adc adc("WrenEVM");
    EXPECT_FALSE(adc.Test());
    EXPECT_EQ(adc.LastError(), "No found WrenEVM on COM ports!");
    EXPECT_FALSE(adc.Start());
}

TEST(WrenPlugin, FormShowsThePort) {
    ModuleOnCom3 bench(Hundreds);
    Adc adc("WrenEVM");
    ASSERT_TRUE(adc.Test());
    QString caption, port;
    quilltest::OnNextModal<QDialog>([&](QDialog* dialog) {
        caption = dialog->windowTitle();
        port = dialog->findChild<QLabel*>("lblPort")->text();
        dialog->findChild<QPushButton*>("cmdCancel")->click();
    });
    adc->ShowSetting();
    EXPECT_EQ(caption, "WrenEVM");
    EXPECT_EQ(port, "Port: COM3");
}

// The address space of this process in bytes (from /proc).
std::size_t AddressSpace() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) return std::stoul(line.substr(7)) * 1024;
    return 0;
}

// With no room for the acquisition thread's stack the start fails with its text.
TEST(WrenPlugin, AThreadThatCannotBeMadeRefusesTheStartWithItsText) {
    if (quilltest::Sanitized()) GTEST_SKIP() << "a sanitizer needs the address space this test takes away";
    ModuleOnCom3 bench(Hundreds);
    Adc adc("WrenEVM");
    ASSERT_TRUE(adc.Test());
    adc.Enable(0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Stacks cached from ended threads would serve the new one: sleepers take them first.
        std::vector<std::thread> sleepers;
        for (int i = 0; i < 16; ++i) sleepers.emplace_back([] { std::this_thread::sleep_for(std::chrono::seconds(5)); });
        for (auto& t : sleepers) t.detach();
        const rlimit limit{AddressSpace() + (1u << 20), RLIM_INFINITY};
        setrlimit(RLIMIT_AS, &limit);
        const bool started = adc.Start();
        _exit(!started && adc.LastError() == "Unable create thread!" ? 0 : started ? 1 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: started anyway, 2: another text";
}

}  // namespace
