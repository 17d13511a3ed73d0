/*
 * Drives the Harrier board through the vendor library's byte port calls. Each conversion writes
 * the channel to base+5 and starts at base+4. It then polls bit 7 of base+2 within a time limit
 * and reads the two data bytes, whose high nibble must echo the channel. OpenDevice test-converts
 * channel 3 on each of eight bases. Recording runs ReadFrame on the timer up to 50 frames/s and on
 * a paced thread above that, and stops at the first failed conversion.
 */
#include "mHarrier.h"

#include "PacedFrames.h"
#include "ports/mUtils.h"

#include <chrono>
#include <thread>

namespace {

constexpr std::int16_t BasePorts[] = {0x200, 0x210, 0x220, 0x230, 0x300, 0x310, 0x320, 0x330};
// A conversion not done within this long has no board behind it.
constexpr std::int64_t ConversionMs = 10;

// Waits for the status bit of a finished conversion; false when it does not come.
bool WaitForConversion(const NorvikLibrary& lib, std::int32_t base, std::int64_t limitMs) {
    return ports::WaitForConversion(limitMs, [&] {
        // Bit 7 of the status register set means the conversion has finished.
        return (lib.IN_BYTE(base + 2) & 0x80) ? ports::ConversionStatus::Done : ports::ConversionStatus::Busy;
    });
}

// One conversion of channel; false when the board does not answer or
// echoes another channel.
bool Convert(const NorvikLibrary& lib, std::int32_t base, std::int16_t channel, std::int16_t* code) {
    lib.OUT_BYTE(base + 5, std::uint8_t(channel));
    lib.OUT_BYTE(base + 4, 0);
    if (!WaitForConversion(lib, base, ConversionMs)) return false;
    const std::uint8_t high = lib.IN_BYTE(base + 5);
    *code = HarrierCode(high, lib.IN_BYTE(base + 4));
    // Only the low four bits of the channel are compared. For example, channel 18 must echo 2.
    return (high >> 4) == (channel & 0x0F);
}

bool ReadFrame(HarrierState& s, std::int16_t* slot) {
    for (std::int32_t i = 0; i < s.Input.ListCount; ++i) {
        if (!Convert(*s.Lib, s.BasePort, s.Input.ChannelList[std::size_t(i)], &slot[i])) {
            s.LastError = QStringLiteral("Harrier does not answer: recording stopped!");
            return false;
        }
    }
    return true;
}

}  // namespace

HarrierState& HarrierDevice() {
    static HarrierState state;
    return state;
}

std::int32_t HarrierUnitScale(std::int32_t range) {
    // These are counts per volt, indexed by range. An invalid range falls back to 400.
    static const std::int32_t scales[] = {400, 800, 2000, 4000};
    return range >= 0 && range <= 3 ? scales[range] : 400;
}

std::int16_t HarrierCode(std::uint8_t high, std::uint8_t low) {
    // Example: high 0x3A and low 0x10 give (10 - 8) * 256 + 16 = 528. Codes span -2048..2047.
    return std::int16_t(((high & 0x0F) - 8) * 256 + low);
}

void LoadDeviceSettings(HarrierState& s, std::int32_t* range) {
    qint32 mode = 0, stored = 0;
    if (s.Settings.GetDWORDValue(HKEY_CURRENT_USER, s.DriverKey, "Mode", mode)) s.Mode = mode != 0 ? 1 : 0;
    if (s.Settings.GetDWORDValue(HKEY_CURRENT_USER, s.DriverKey, "Range", stored)) *range = stored;
    // A stored range outside 0..3 falls back to 0.
    if (*range < 0 || *range > 3) *range = 0;
    s.Bits = 12;
    s.Input.RateMax = ports::ClockTickMilliseconds() != 0 ? 10000.0f : 50.0f;
    s.SetChannelsCount(16);
    // Storage is sized for 16 channels first. Differential mode then exposes only 8 of them.
    s.ChannelsCount = s.Mode == 1 ? 8 : 16;
    LoadChannelTitles(s);
    s.Input.InputSize = 32760;
}

bool ProbeBase(HarrierState& s, std::int16_t base) {
    const NorvikLibrary& lib = *s.Lib;
    lib.OUT_BYTE(base + 5, 3);
    lib.OUT_BYTE(base + 4, 1);
    // A finished conversion right after the start is no board (an empty port reads all ones).
    if (lib.IN_BYTE(base + 2) & 0x80) return false;
    // A real board must finish within 2 ms.
    if (!WaitForConversion(lib, base, 2)) return false;
    // The echoed high nibble must be 3, the channel just written.
    return (lib.IN_BYTE(base + 5) & 0xF0) == 0x30;
}

std::int16_t OpenDevice(HarrierState& s, const NorvikLibrary* lib) {
    StopAcquisition(s);
    s.Lib = lib;
    // A missing library returns 0, the same as finding no board.
    if (!s.Lib) return 0;
    for (std::int16_t base : BasePorts)
        if (ProbeBase(s, base)) return base;
    return 0;
}

std::int16_t ReadChannel(HarrierState& s, std::int16_t Index) {
    std::int16_t code = 0;
    if (!s.ValidIndex(Index) || !s.Lib || !s.BasePort) return 0;
    // A failed conversion also returns 0, which is indistinguishable from a true zero reading.
    return Convert(*s.Lib, s.BasePort, Index, &code) ? code : 0;
}

bool StartAcquisition(HarrierState& s) {
    BuildRecordList(s);
    if (!CheckStart(s, double(s.Input.Rate) * s.Input.ListCount, false) || !CreateRing(s)) return false;
    const double periodMs = 1000.0 / s.Input.Rate;
    const ReadFrameProc read = [&s](std::int16_t* slot) { return ReadFrame(s, slot); };
    // Rates above 50 frames/s start the paced thread, and the result of the engine start is
    // returned.
    if (s.Input.Rate > 50) {
        QString error;
        return s.Engine.Start([&s, periodMs, read] { RunPacedFrames(s.Engine, s.Input, periodMs, read, false); },
                              &error);
    }
    if (s.Timer.Start(10, periodMs, [read](std::int64_t, std::int16_t* slot) { return read(slot); })) return true;
    s.LastError = QStringLiteral("Unable set timer!");
    return false;
}

void StopAcquisition(HarrierState& s) {
    s.Engine.Stop();
    s.Timer.Stop();
}
