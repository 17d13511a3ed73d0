/*
 * Keeps one UsageDevice per process whose Readings cache four values in tenths of a percent: index
 * 0 from the processor counter, 1 to 3 from one memory status. Each kind of reading refreshes the
 * readers it needs, then reads that cache.
 */
#include "mUsage.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace {

// The processor reading of a single reading waits this long first.
constexpr std::chrono::milliseconds SingleReadingDelay(50);

std::int16_t ReadingOf(const UsageDevice& device, std::int16_t channel) {
    // List entries that are not channels of this driver read 0.
    return channel >= 0 && std::size_t(channel) < device.Readings.size() ? device.Readings[std::size_t(channel)] : 0;
}

std::int16_t UsedFraction(std::uint64_t available, std::uint64_t total) {
    // Total 0 makes the ratio infinite or not a number, and available above total makes u
    // negative; both fail the range test and read 0. Example: 250 available of 1000 gives u 0.75,
    // reading 750.
    const float u = 1.0f - float(double(available) / double(total));
    if (!(u >= 0.0f && u <= 1.0f)) return 0;
    return std::int16_t(std::nearbyint(double(u) * 1000.0));
}

}  // namespace

UsageDevice& UsageState() {
    static UsageDevice device;
    return device;
}

void ReadProcessorLoad(UsageDevice& device) {
    const double x = ReadProcessorLoadSource(device.Source);
    // A value of 37.46 percent becomes 375; anything outside 0 to 100 reads 0.
    device.Readings[0] = x >= 0 && x <= 100 ? std::int16_t(std::nearbyint(x * 10)) : 0;
}

void SetMemoryReadings(UsageDevice& device, const MemoryStatus& status) {
    device.Readings[1] = status.MemoryLoad <= 100 ? std::int16_t(status.MemoryLoad * 10) : 1000;
    device.Readings[2] = UsedFraction(status.AvailPhys, status.TotalPhys);
    device.Readings[3] = UsedFraction(status.AvailVirtual, status.TotalVirtual);
}

void ReadMemoryStatus(UsageDevice& device) {
    MemoryStatus status;
    GlobalMemoryStatus(&status);
    SetMemoryReadings(device, status);
}

std::int16_t ReadChannel(UsageDevice& device, std::int16_t Index) {
    if (Index == 0) {
        std::this_thread::sleep_for(SingleReadingDelay);
        ReadProcessorLoad(device);
    } else if (Index >= 1 && Index <= 3) {
        // Any memory channel rereads the whole status, refreshing all three memory readings.
        ReadMemoryStatus(device);
    } else {
        return 0;
    }
    return device.Readings[std::size_t(Index)];
}

std::vector<std::int16_t> ReadFrame(UsageDevice& device) {
    const InputState& input = device.Driver.Input;
    // An empty list yields a frame holding one 0, not an empty frame.
    if (input.ListCount < 1) return {0};
    bool cpu = false;
    for (std::int16_t channel : input.ChannelList) cpu = cpu || channel == 0;
    if (cpu) {
        std::this_thread::sleep_for(SingleReadingDelay);
        ReadProcessorLoad(device);
    }
    ReadMemoryStatus(device);
    std::vector<std::int16_t> frame;
    // Each list entry gives one value, so a repeated channel repeats its reading.
    for (std::int16_t channel : input.ChannelList) frame.push_back(ReadingOf(device, channel));
    return frame;
}

void AcquireFrame(UsageDevice& device, const std::int16_t* list, std::int32_t count, std::int16_t* frame) {
    if (device.ReadCpu) ReadProcessorLoad(device);
    if (device.ReadMemory) ReadMemoryStatus(device);
    for (std::int32_t k = 0; k < count; ++k) frame[k] = ReadingOf(device, list[k]);
}
