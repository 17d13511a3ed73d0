/*
 * Drives the Falcon board through the vendor library's port calls on the single shared
 * FalconState. OpenDevice tries four base ports and picks the first one where the board test
 * passes. StartAcquisition builds one control byte per listed channel plus a copy of the first.
 * ReadFrame then runs from the caller's timer up to 50 frames/s and from a paced thread above
 * that. Single readings, the DAC and the digital port reach the registers only once a library and
 * base are set.
 */
#include "mFalcon.h"

#include "MonotonicClock.h"
#include "PacedFrames.h"
#include "ports/mUtils.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// Bases are tried in this order, and the first that passes the test wins.
constexpr std::int16_t BasePorts[] = {0x300, 0x310, 0x330, 0x340};

// One frame: each start converts the input selected now while the control
// byte already switches to the next listed one.
bool ReadFrame(FalconState& s, std::int16_t* slot) {
    const NorvikLibrary& lib = *s.Lib;
    const std::int32_t base = s.BasePort;
    bool allOnes = false;
    for (std::int32_t i = 0; i < s.Input.ListCount; ++i) {
        lib.OUT_BYTE(base + 4, 0);
        // Index i + 1 is always valid because StartAcquisition appends a copy of the first byte.
        // For channels 3 and 5 the bytes are [b3, b5, b3]: the two starts preselect 5 and then 3,
        // ready for the next frame.
        lib.OUT_BYTE(base + 2, s.ControlBytes[std::size_t(i) + 1]);
        const std::uint16_t word = lib.IN_WORD(base);
        // An all-ones word from any input in the frame triggers the board test below.
        allOnes = allOnes || word == 0xFFFF;
        slot[i] = std::int16_t(word);
    }
    // The board has no status to poll. A port without a board reads all ones,
    // which is also the code just below zero: such a frame is kept only when
    // the library says the board still answers. Once a second it is asked anyway.
    const std::int64_t now = MonotonicMilliseconds();
    // The test runs on a suspect frame and, in any case, once FalconCheckMs has passed since the
    // last test.
    if (allOnes || now - s.LastCheckMs >= FalconCheckMs) {
        s.LastCheckMs = now;
        // A nonzero result from the board test ends the recording with this message.
        if (lib.PLATA_TEST() != 0) {
            s.LastError = QStringLiteral("Falcon does not answer: recording stopped!");
            return false;
        }
    }
    return true;
}

}  // namespace

FalconState& FalconDevice() {
    // This function-local static is the one state shared by every Falcon object in the process.
    static FalconState state;
    return state;
}

std::uint8_t GainCode(std::int16_t range) { return range == 1 ? 0x80 : range == 2 ? 0x40 : 0xC0; }

std::uint8_t ControlByte(std::int16_t channel, std::int16_t range, std::int32_t mode) {
    // Example: channel 5, range 1, mode 1 gives 5 + 0x80 + 0x10 = 0x95.
    return std::uint8_t(channel + GainCode(range) + (mode == 1 ? 0x10 : 0));
}

void LoadDeviceSettings(FalconState& s) {
    qint32 mode = 0;
    if (s.Settings.GetDWORDValue(HKEY_CURRENT_USER, s.DriverKey, "Mode", mode)) s.Mode = mode != 0 ? 1 : 0;
    s.Bits = 12;
    // Without the millisecond clock, the rate is capped at 50 frames/s, which is the timer-only
    // rate.
    s.Input.RateMax = ports::ClockAvailable() ? 50000.0f : 50.0f;
    s.Ranges = {QStringLiteral("\u00B15 V"), QStringLiteral("\u00B12,5 V"), QStringLiteral("\u00B11 V")};
    s.SetChannelsCount(16);
    LoadChannelTitles(s);
    s.Input.InputSize = 65536;
}

std::int16_t OpenDevice(FalconState& s, const NorvikLibrary* lib) {
    // Any recording on the previous library is stopped before the library pointer is replaced.
    StopAcquisition(s);
    s.Lib = lib;
    if (!s.Lib) {
        s.LastError = QStringLiteral("Please reinstall \"Falcon\" driver!");
        return 0;
    }
    s.Slot = SelectSlotByBoardType(*s.Lib, FalconBoardType);
    for (std::int16_t base : BasePorts) {
        s.Lib->SETBASEADDRESS(base);
        // Pending events are handled between probes so the caller stays responsive while ports are
        // tested.
        QCoreApplication::processEvents();
        if (s.Lib->PLATA_TEST() != 0) continue;
        QCoreApplication::processEvents();
        s.Lib->STOP_INTR();
        // The board's base is returned, and 0 means no board was found.
        return base;
    }
    s.LastError = QStringLiteral("No Falcon on valid base ports!");
    return 0;
}

std::int16_t ReadChannel(FalconState& s, std::int16_t Index) {
    if (!s.ValidIndex(Index) || !s.Lib || !s.BasePort) return 0;
    // The control byte for this channel is written before the start, so this conversion reads the
    // selected channel itself.
    s.Lib->OUT_BYTE(s.BasePort + 2, ControlByte(Index, s.ChannelRange[std::size_t(Index)], s.Mode));
    s.Lib->OUT_BYTE(s.BasePort + 4, std::uint8_t(Index));
    return std::int16_t(s.Lib->IN_WORD(s.BasePort));
}

bool StartAcquisition(FalconState& s) {
    BuildRecordList(s);
    // CheckStart is given the total sample rate. For example, 100 frames/s over 4 channels gives
    // 400.
    if (!CheckStart(s, double(s.Input.Rate) * s.Input.ListCount, false) || !CreateRing(s)) return false;
    s.ControlBytes.clear();
    for (std::int16_t channel : s.Input.ChannelList)
        s.ControlBytes.push_back(ControlByte(channel, s.ChannelRange[std::size_t(channel)], s.Mode));
    // This extra copy lets the last input of a frame preselect the first input again.
    s.ControlBytes.push_back(s.ControlBytes[0]);
    // The first listed input is selected before the first start, so every frame converts the
    // intended channels.
    s.Lib->OUT_BYTE(s.BasePort + 2, s.ControlBytes[0]);
    // The answer check is timed from the start of the recording.
    s.LastCheckMs = MonotonicMilliseconds();
    const double periodMs = 1000.0 / s.Input.Rate;
    // Rates above 50 frames/s run on the paced thread, and lower rates run on the timer.
    if (s.Input.Rate > 50) {
        QString error;
        if (s.Engine.Start([&s, periodMs] { RunPacedFrames(s.Engine, s.Input, periodMs, [&s](std::int16_t* slot) { return ReadFrame(s, slot); }, false); },
                           &error))
            return true;
        s.LastError = QStringLiteral("Unable run thread for data reading!");
        return false;
    }
    if (s.Timer.Start(10, periodMs, [&s](std::int64_t, std::int16_t* slot) { return ReadFrame(s, slot); }))
        return true;
    s.LastError = QStringLiteral("Unable set timer!");
    return false;
}

void StopAcquisition(FalconState& s) {
    s.Engine.Stop();
    s.Timer.Stop();
}

void WriteDac(FalconState& s, std::int16_t code) {
    // Example: -2048 is written as 0 and 2047 as 4095, because the register takes the code offset
    // by 2048.
    code = std::clamp<std::int16_t>(code, -2048, 2047);
    s.DacValue = code;
    // Before a board is found there is no base to write to.
    if (s.Lib && s.BasePort) s.Lib->OUT_WORD(s.BasePort, std::uint16_t(code + 2048));
}

std::uint8_t ReadDigitalInput(FalconState& s) {
    // Without a board, the last value read (initially 0) is returned.
    if (s.Lib && s.BasePort) s.DigitalIn = s.Lib->IN_BYTE(s.BasePort + 3);
    return s.DigitalIn;
}

void WriteDigitalOutput(FalconState& s, std::uint8_t value) {
    s.DigitalOut = value;
    if (s.Lib && s.BasePort) s.Lib->OUT_BYTE(s.BasePort + 3, value);
}
