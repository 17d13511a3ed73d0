// The Usage driver: its sources of processor load and memory figures, its
// readers, a recording through the plug-in file, the counter browser, and a
// recording process killed while it writes settings.
#include "DriverHarness.h"

#include "MemoryStatus.h"
#include "PerfCounter.h"
#include "ProcessorTimes.h"
#include "Registry.h"
#include "cRegistry.h"
#include "mUsage.h"

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QProcess>
#include <QTimer>

#include <cmath>
#include <cstdlib>

using namespace harness;

namespace {

// The registry key of the Usage driver's settings group. The child writes Counter here, and the
// parent reads it back along with the group's default value.
const QString UsageKey = QStringLiteral("Software\\Tesk\\ADC\\ZurozuZUZ\\Usage");

}  // namespace

TEST(UsageSources, ProcessorTimesAreDeltaBasedPerLine) {
    // Per line, only the change between the two samples counts. For the total line, user rose by
    // 100 and system by 50, while idle rose by 800 and iowait by 50, so 150 of 1000 ticks were
    // busy. The intr line ends the processor block, so cpu9 after it is not read.
    const QByteArray before = "cpu  100 0 50 800 50 0 0 0 0 0\ncpu0 60 0 20 400 20 0 0 0\ncpu1 40 0 30 400 30 0 0 0\n"
                              "intr 1 2 3\ncpu9 1 1 1 1\n";
    const QByteArray after = "cpu  200 0 100 1600 100 0 0 0 0 0\ncpu0 160 0 20 400 20 0 0 0\ncpu1 40 0 80 1200 80 0 0 0\n";
    const auto a = ParseProcStat(before);
    const auto b = ParseProcStat(after);
    ASSERT_EQ(a.size(), 3u) << "total, cpu0, cpu1; lines after the processor block are not processors";
    ASSERT_EQ(b.size(), 3u);
    EXPECT_NEAR(ProcessorLoad(a[0], b[0]), 15.0, 1e-9);  // 150 busy of 1000
    // Only user time moved for cpu0, so every tick between the samples was busy.
    EXPECT_NEAR(ProcessorLoad(a[1], b[1]), 100.0, 1e-9);
    // cpu1 gained 50 system, 800 idle and 50 iowait ticks: 50 busy of 900.
    EXPECT_NEAR(ProcessorLoad(a[2], b[2]), 50.0 / 900 * 100, 1e-9);
    EXPECT_EQ(ProcessorLoad(b[0], b[0]), -1) << "no time passed";
    // Input with no processor line gives no entries at all.
    EXPECT_TRUE(ParseProcStat("intr 1\n").empty());
}

TEST(UsageSources, OfflineProcessorsKeepTheOthersAtTheirOwnNumbers) {
    // Only online processors are listed: cpu1 is offline here.
    const auto t = ParseProcStat("cpu  30 0 0 30 0\ncpu0 10 0 0 10 0\ncpu2 20 0 0 0 0\ncpu3 0 0 0 20 0\nintr 1\n");
    ASSERT_EQ(t.size(), 5u) << "total, then cpu0 .. cpu3";
    EXPECT_EQ(t[1].busy, 10u);
    EXPECT_FALSE(t[2].online);
    EXPECT_EQ(t[2].total, 0u);
    EXPECT_EQ(t[3].busy, 20u) << "cpu2";
    EXPECT_EQ(t[4].total, 20u) << "cpu3";
    for (std::size_t i : {0u, 1u, 3u, 4u}) EXPECT_TRUE(t[i].online) << i;
    // A line out of order, or a number no processor has, ends the processor lines.
    EXPECT_EQ(ParseProcStat("cpu  1 1\ncpu1 1 1\ncpu0 1 1\n").size(), 3u);
    EXPECT_EQ(ParseProcStat("cpu  1 1\ncpu0 1 1\ncpu4000000000 1 1\n").size(), 2u);
}

TEST(UsageSources, MemoryFiguresUse64BitCounts) {
    MemoryStatus m;
    // Figures are in kB and are multiplied by 1024. MemAvailable is used in preference to MemFree,
    // and the load is the share not available: 100 minus 25 gives 75.
    ASSERT_TRUE(ParseMemInfo("MemTotal:       33554432 kB\nMemFree: 1 kB\nMemAvailable:    8388608 kB\n"
                             "SwapTotal:       4194304 kB\nSwapFree:        4194304 kB\n",
                             &m));
    EXPECT_EQ(m.TotalPhys, 34359738368ull);  // 32 GiB: beyond any 32-bit count
    EXPECT_EQ(m.AvailPhys, 8589934592ull);
    EXPECT_EQ(m.MemoryLoad, 75u);
    UsageDevice device;
    SetMemoryReadings(device, m);
    // Readings are in tenths of a percent, so a load of 75 % reads 750.
    EXPECT_EQ(device.Readings[1], 750);
    EXPECT_EQ(device.Readings[2], 750) << "25 % of the physical memory available";
    // Swap total equals swap free, so none of it counts as used.
    EXPECT_EQ(device.Readings[3], 0) << "no swap in use";

    ASSERT_TRUE(ParseMemInfo("MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 100 kB\nCached: 300 kB\n", &m));
    EXPECT_EQ(m.AvailPhys, 500ull * 1024) << "without MemAvailable: free + buffers + cached";
    SetMemoryReadings(device, m);
    EXPECT_EQ(device.Readings[3], 0) << "no swap at all reads 0";
    // Without MemTotal, parsing fails.
    EXPECT_FALSE(ParseMemInfo("SwapTotal: 5 kB\n", &m));
}

TEST(UsageSources, CounterPathsSplitIntoTheirParts) {
    struct Case {
        const char* path;
        bool ok;
        const char *object, *instance, *counter;
    };
    // A path needs a leading backslash, an object, at most one parenthesised instance and a
    // counter after a second backslash. Without parentheses the instance is empty.
    const Case cases[] = {{"\\Processor(0)\\% Processor Time", true, "Processor", "0", "% Processor Time"},
                          {"\\Memory\\% Committed Bytes In Use", true, "Memory", "", "% Committed Bytes In Use"},
                          {"Processor(0)\\% Processor Time", false, "", "", ""},
                          {"\\Processor(0)", false, "", "", ""},
                          {"\\A(b)(c)\\d", false, "", "", ""}};
    for (const Case& c : cases) {
        CounterPathElements e;
        ASSERT_EQ(PerfSplitCounterPath(c.path, &e), c.ok) << c.path;
        if (!c.ok) continue;
        EXPECT_EQ(e.Object, c.object);
        EXPECT_EQ(e.Instance, c.instance);
        EXPECT_EQ(e.Counter, c.counter);
    }
    const QStringList paths = PerfCounterPaths();
    EXPECT_TRUE(paths.contains(PerfDefaultCounterPath()));
    EXPECT_TRUE(paths.contains("\\Processor(_Total)\\% Processor Time"));
    PerfCounter counter;
    // Opening a counter for a processor number that does not exist fails and leaves the counter
    // closed.
    EXPECT_FALSE(counter.Open("\\Processor(99999)\\% Processor Time"));
    EXPECT_FALSE(counter.IsOpen());
}

class UsageDriver : public ::testing::Test {
protected:
    // Each test loads the Usage plug-in afresh and keeps its IADC and IADC3 pointers, which live
    // as long as `driver`.
    void SetUp() override {
        driver = std::make_unique<Driver>(USAGE_PATH);
        ASSERT_TRUE(*driver);
        adc = driver->adc;
        adc3 = driver->adc3;
    }
    std::unique_ptr<Driver> driver;
    IADC* adc = nullptr;
    IADC3* adc3 = nullptr;
};

TEST_F(UsageDriver, DescribesFourChannelsInTenthsOfAPercent) {
    const char* names[] = {"Processor", "Memory", "Physical Memory", "Virtual Memory"};
    for (std::int16_t i = 0; i < 4; ++i) {
        BSTR name = nullptr;
        adc->get_ChannelName(&i, &name);
        EXPECT_EQ(Text(name), names[i]);
        adc3->get_ChannelUnitName(&i, &name);
        EXPECT_EQ(Text(name), "%");
        std::int32_t scale = 0;
        adc->get_ChannelUnitScale(&i, &scale);
        // A scale of 10 with unit % means readings of 0 to 1000 stand for 0 to 100 %.
        EXPECT_EQ(scale, 10);
    }
    std::uint8_t bits = 0;
    adc->get_Bits(&bits);
    EXPECT_EQ(bits, 11);
    std::int16_t port = 0;
    adc->get_BasePort(&port);
    EXPECT_EQ(port, -1);
    float max = 0;
    adc->get_RateMax(&max);
    EXPECT_EQ(max, 10);
}

TEST_F(UsageDriver, RecordsFourChannelsAtTenHertzWithNoFrameLost) {
    SetList(adc3, {0, 1, 2, 3});
    float rate = 10;
    adc->put_Rate(&rate);
    std::chrono::steady_clock::time_point started;
    // Frames are due every 100 ms from `started`.
    ASSERT_TRUE(StartOnSchedule(adc, 100, &started));
    // Before the event loop runs, no frame has been taken.
    EXPECT_EQ(TakeInputData(adc).columns.size(), 1u);

    std::vector<std::vector<std::int16_t>> frames;
    auto take = [&] {
        // Each call checks column 0 against the list and appends every frame column, then returns
        // the total for NoFrameLost to compare with the schedule.
        const InputData data = TakeInputData(adc);
        EXPECT_EQ(data.columns.at(0), (std::vector<std::int16_t>{0, 1, 2, 3}));
        frames.insert(frames.end(), data.columns.begin() + 1, data.columns.end());
        return frames.size();
    };
    // Frames are due at 0, 100, ... ms: none lost on the way. More than a
    // hundred of them, so that one lost in a hundred is among them wherever
    // the losses fall.
    EXPECT_TRUE(NoFrameLost(started, 100, 120, take));
    adc->StopRecord();
    const double elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    take();
    // And never ahead of time (but for a timer's early tick).
    EXPECT_LE(double(frames.size()), elapsed / 100.0 + 2);
    for (const auto& frame : frames)
        for (std::int16_t v : frame) EXPECT_TRUE(v >= 0 && v <= 1000) << v;
}

TEST_F(UsageDriver, SingleReadingsWaitOnlyForTheProcessor) {
    QElapsedTimer clock;
    std::int16_t value = -1;
    for (std::int16_t index : {std::int16_t(0), std::int16_t(2)}) {
        clock.start();
        ASSERT_EQ(adc->GetChannel(&index, &value), S_OK);
        EXPECT_TRUE(value >= 0 && value <= 1000) << value;
        if (index == 0) {
            // The processor reading must take at least 50 ms. The memory reading at index 2 has no
            // lower bound.
            EXPECT_GE(clock.elapsed(), 50);
        }
    }
    std::int16_t outside = 4;
    adc->GetChannel(&outside, &value);
    // An index past the four channels reads 0.
    EXPECT_EQ(value, 0);

    // The list is the process's: an earlier case may have left one.
    SetList(adc3, {});
    SAFEARRAY* frame = nullptr;
    // With an empty list, a frame holds one element whose value is 0.
    ASSERT_EQ(adc3->GetKadr(&frame), S_OK);
    EXPECT_EQ(Int16s(frame), std::vector<std::int16_t>{0}) << "an empty list gives one element 0";
    SetList(adc3, {3, 1});
    ASSERT_EQ(adc3->GetKadr(&frame), S_OK);
    const auto values = Int16s(frame);
    ASSERT_EQ(values.size(), 2u);
    // The frame follows the list order, so element 1 is channel 1, the memory load, whose tenths
    // always end in 0.
    EXPECT_EQ(values[1] % 10, 0) << "list order: the memory load comes in whole percent";
}

TEST_F(UsageDriver, CounterBrowserSwitchesChannelZero) {
    auto answer = [](const QString& choose) {
        // The zero-delay timer fires once ShowSetting's modal dialog runs its own event loop. It
        // picks the first counter starting with `choose` and accepts, or rejects when none
        // matches.
        QTimer::singleShot(0, [choose] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            auto* list = dialog->findChild<QListWidget*>("lstCounter");
            ASSERT_NE(list, nullptr);
            const auto items = list->findItems(choose, Qt::MatchStartsWith);
            if (items.isEmpty()) {
                static_cast<QDialog*>(dialog)->reject();
                return;
            }
            list->setCurrentItem(items.first());
            static_cast<QDialog*>(dialog)->accept();
        });
    };
    VARIANT_BOOL switched = VARIANT_TRUE;
    // Nothing starts with "(cancel)", so the dialog is rejected and channel 0 stays as it was.
    answer("(cancel)");
    ASSERT_EQ(adc3->ShowSetting(&switched), S_OK);
    EXPECT_EQ(switched, VARIANT_FALSE);

    // Choosing a memory counter renames channel 0 to Memory.
    answer("\\Memory\\");
    ASSERT_EQ(adc3->ShowSetting(&switched), S_OK);
    EXPECT_EQ(switched, VARIANT_TRUE);
    std::int16_t zero = 0;
    BSTR name = nullptr;
    adc->get_ChannelName(&zero, &name);
    EXPECT_EQ(Text(name), "Memory");

    // Nothing opens while a recording runs.
    SetList(adc3, {1});
    float rate = 10;
    adc->put_Rate(&rate);
    VARIANT_BOOL ok = VARIANT_FALSE;
    adc->StartRecord(&ok);
    ASSERT_EQ(ok, VARIANT_TRUE);
    // No answer is scheduled here, so a dialog that opened would wait with no one to close it.
    ASSERT_EQ(adc3->ShowSetting(&switched), S_OK);
    EXPECT_EQ(switched, VARIANT_FALSE);
    adc->StopRecord();
}

// Runs in a child process only: records with Usage and writes a counter
// into the registry until it is killed.
TEST(UsageProcess, ChildRecordsAndWritesSettings) {
    const char* store = std::getenv("QUILL_USAGE_CHILD_REGISTRY");
    // The parent sets this variable; a normal test run skips this case.
    if (!store) GTEST_SKIP() << "runs as the child of KilledMidRecordingLeavesTheRegistryReadable";
    // Registry calls now go to the store file the parent reads after the kill.
    RegUseStore(store);
    Driver driver(USAGE_PATH);
    ASSERT_TRUE(driver);
    SetList(driver.adc3, {0, 1, 2, 3});
    float rate = 10;
    driver.adc->put_Rate(&rate);
    VARIANT_BOOL ok = VARIANT_FALSE;
    driver.adc->StartRecord(&ok);
    ASSERT_EQ(ok, VARIANT_TRUE);
    cRegistry settings;
    QElapsedTimer clock;
    clock.start();
    // Each "written n" line is printed only after Counter n is stored, so the parent knows the
    // store holds at least n. processEvents lets the recording run, and TakeInputData drains its
    // frames. The 60 s limit only ends a child that was never killed.
    for (qint32 n = 1; clock.elapsed() < 60000; ++n) {
        settings.SetDWORDValue(HKEY_CURRENT_USER, UsageKey, "Counter", n);
        printf("written %d\n", n);
        fflush(stdout);
        QCoreApplication::processEvents();
        TakeInputData(driver.adc);
    }
}

TEST(UsageProcess, KilledMidRecordingLeavesTheRegistryReadable) {
    {
        // The driver's first creation makes the key and its default value, then it is destroyed
        // before the child starts.
        Driver first(USAGE_PATH);  // creates the key
        ASSERT_TRUE(first);
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QUILL_USAGE_CHILD_REGISTRY", QString::fromStdString(RegStorePath()));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=UsageProcess.ChildRecordsAndWritesSettings"});
    ASSERT_TRUE(child.waitForStarted());
    int written = 0;
    QByteArray output;
    ASSERT_TRUE(WaitFor(
        [&] {
            child.waitForReadyRead(50);
            output += child.readAllStandardOutput();
            const qsizetype at = output.lastIndexOf("written ");
            // The number after the last "written " (8 characters) is read. A line cut off
            // mid-number reads lower, which only weakens the later check.
            if (at >= 0) written = output.mid(at + 8).split('\n').value(0).toInt();
            return written >= 50 || child.state() == QProcess::NotRunning;
        },
        30000));
    // The child must still be recording, so that the kill lands while it writes settings.
    ASSERT_EQ(child.state(), QProcess::Running) << output.toStdString();
    child.kill();
    ASSERT_TRUE(child.waitForFinished());

    cRegistry settings;
    qint32 counter = 0;
    ASSERT_TRUE(settings.GetDWORDValue(HKEY_CURRENT_USER, UsageKey, "Counter", counter));
    // The last printed value was already stored, so the counter read back cannot be lower.
    EXPECT_GE(counter, written);
    QString marker;
    ASSERT_TRUE(settings.GetStringValue(HKEY_CURRENT_USER, UsageKey, "", marker));
    EXPECT_EQ(marker, "Usage");
    // A driver can still be created on the store the killed process left.
    Driver after(USAGE_PATH);
    ASSERT_TRUE(after);
    // Counter is set back to 0 so the next run starts from a known value.
    ASSERT_TRUE(settings.SetDWORDValue(HKEY_CURRENT_USER, UsageKey, "Counter", 0));
}
