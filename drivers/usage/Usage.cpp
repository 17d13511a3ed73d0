/*
 * Ties the Usage driver to the per-process UsageDevice and the mUsage readers. OpenDevice names
 * channel 0 after its counter's object, and StartAcquisition picks from the channel list which
 * readers each recording frame runs before the base class starts.
 */
#include "Usage.h"

#include "DriverServer.h"
#include "mUsage.h"

namespace {

constexpr DriverIdentity UsageIdentity{
    "Usage",
    "_Usage",
    MakeGuid("{02BBD1E7-37C4-11D7-B688-AA1A9509E60C}"),
    MakeGuid("{0A3F76D5-0D01-11D9-B68B-EA29C8090C21}"),
    "ZurozuZUZ",
    MakeGuid("{02BBD1E1-37C4-11D7-B688-AA1A9509E60C}"),
    1,
    1,
    "System Dazir IRI Driver",
    "\\ZurozuZUZ",
    3,
    2,
    0,
    true,
};

}  // namespace

QUILL_DRIVER_SERVER(UsageIdentity, Usage)

Usage::Usage() : ADCDriver(UsageIdentity, UsageState().Driver), usage_(UsageState()) {}

void Usage::InitChannelTable() {
    // No port is probed: the device counts as found at once.
    device_.BasePort = -1;
    device_.Detected = true;
    device_.Bits = 11;
    device_.Ranges = {QStringLiteral("1V/1%")};
    device_.UnitScales = {10.0f};
    device_.ChannelsCount = 4;
    device_.ChannelNames = {QStringLiteral("Processor"), QStringLiteral("Memory"), QStringLiteral("Physical Memory"),
                            QStringLiteral("Virtual Memory")};
    device_.ChannelRanges.assign(4, 0);
    input_.RateMax = 10;
    input_.InputSize = 1024;
}

void Usage::OpenDevice() {
    QString object;
    // When the counter cannot be opened, channel 0 keeps the name Processor.
    if (OpenProcessorLoadSource(usage_.Source, &object)) device_.ChannelNames[0] = object;
}

void Usage::CloseDevice() { CloseProcessorLoadSource(usage_.Source); }

bool Usage::StartAcquisition() {
    // Both flags are cleared first so an earlier recording's choice does not carry over; any
    // channel other than 0 needs the memory status, so list {2, 0} sets both.
    usage_.ReadCpu = false;
    usage_.ReadMemory = false;
    for (std::int16_t channel : input_.ChannelList) {
        if (channel == 0) usage_.ReadCpu = true;
        else usage_.ReadMemory = true;
    }
    return ADCDriver::StartAcquisition();
}

std::int16_t Usage::ReadChannel(std::int16_t Index) { return ::ReadChannel(usage_, Index); }

std::vector<std::int16_t> Usage::ReadFrame() { return ::ReadFrame(usage_); }

void Usage::AcquireFrame(std::int64_t, const std::int16_t* list, std::int32_t count, std::int16_t* frame) {
    ::AcquireFrame(usage_, list, count, frame);
}

bool Usage::ShowSettingsDialog() {
    QString object;
    // Cancelling, or a counter that fails to open, leaves the name and the source as they were.
    if (!BrowseCounter(usage_.Source, SetupCaption(), &object)) return false;
    device_.ChannelNames[0] = object;
    return true;
}
