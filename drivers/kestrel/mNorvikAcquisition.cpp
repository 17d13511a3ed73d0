// Recording on the DSP boards: the rate rule, the start checks and the two
// engines (cyclic DMA in half blocks from 1 frame/s, single frames below).
#include "mNorvik_ISA.h"

#include "Formats.h"
#include "MonotonicClock.h"
#include "RingRun.h"

#include <QLoggingCategory>

#include <cmath>
#include <limits>

Q_DECLARE_LOGGING_CATEGORY(lcKestrel)

namespace {

std::int64_t Nearest(double x) { return std::int64_t(RoundHalfEven(x)); }

struct ClockBand {
    float above;  // rates above this use the band
    std::int32_t scale;
    double clock;
    std::int32_t interDelay;
};
constexpr ClockBand Bands[] = {
    {10000, 1, 1e7, 1}, {100, 10, 1e6, 11}, {10, 100, 1e5, 11}, {-1, 200, 5e4, 11}};

const ClockBand& BandOf(float rate) {
    for (const ClockBand& band : Bands)
        if (rate > band.above) return band;
    return Bands[3];
}

// Waits until the board has completed the half of the given phase; false
// when the recording was stopped or the board fell silent (LastError set).
bool WaitForHalf(NorvikState& s, int phase, std::int64_t* lastChange, std::int32_t* lastCounter, bool started,
                 std::int64_t silenceMs) {
    const std::int32_t middle = s.Input.ListCount * s.Dma.HalfFrames;
    for (;;) {
        // The time is taken before the counter, so a thread held up between
        // the two does not see a silence the board never had.
        const std::int64_t now = MonotonicMilliseconds();
        const std::int32_t counter = s.Lib->DMA_COUNTER_IN();
        if (phase == 0 ? counter < middle : counter >= middle) return true;
        if (counter != *lastCounter) {
            *lastCounter = counter;
            *lastChange = now;
        } else if (started && now - *lastChange > silenceMs) {
            s.LastError = s.ADCName + " does not answer: recording stopped!";
            return false;
        }
        // Half a block lasts 50 ms or more: a millisecond's pause misses nothing.
        if (!s.DmaEngine.Pause(1000)) return false;
    }
}

void DmaAcquisitionThread(NorvikState& s) {
    const NorvikLibrary& lib = *s.Lib;
    DmaBuffer& d = s.Dma;
    d.FrameBytes = 2 * s.Input.ListCount;
    d.BlockFrames = BlockFramesFor(d.FrameBytes, s.Input.Rate, d.Size);
    d.HalfFrames = d.BlockFrames / 2;
    if (s.Busy()) {
        lib.SYNCHRO_MODE(s.Synchro.Mode, s.Synchro.Slope, s.Synchro.ChannelCode, s.Synchro.Level);
        if (s.Input.ListCount == 1)
            lib.DMAONE(d.Handle, d.BlockFrames, s.ChannelCodes[0], s.RateDivisor, 1);
        else
            lib.DMAALL(d.Handle, d.BlockFrames, s.ChannelCodes.data(), s.Input.ListCount, s.RateDivisor, 1);
        const auto* buffer = static_cast<const std::int16_t*>(d.Address);
        // A board waiting for its trigger is silent by design until the first frames.
        bool started = s.Synchro.Mode == 0;
        const std::int64_t silenceMs = BoardSilenceMs + std::int64_t(1000.0 * d.HalfFrames / s.Input.Rate);
        std::int64_t lastChange = MonotonicMilliseconds();
        std::int32_t lastCounter = lib.DMA_COUNTER_IN();
        for (int phase = 0; s.Busy(); phase = 1 - phase) {
            if (!WaitForHalf(s, phase, &lastChange, &lastCounter, started, silenceMs)) break;
            started = true;
            // A half that does not fit ends the recording: dropping it would
            // leave a gap the time axis cannot show.
            if (!RingHasRoomFor(s.Input, d.HalfFrames)) {
                s.LastError = QStringLiteral("Buffer overflow: data were lost, recording stopped!");
                qCWarning(lcKestrel) << s.ADCName << "ring full, recording stopped";
                break;
            }
            WriteFrames(s.Input, buffer + std::size_t(phase) * d.HalfFrames * s.Input.ListCount, d.HalfFrames);
        }
    }
    lib.DMA_OFF();
}

}  // namespace

std::int32_t BlockFramesFor(std::int32_t frameBytes, float rate, std::int32_t bufferSize) {
    std::int32_t block = 4;
    while (std::int64_t(2) * block * frameBytes <= bufferSize && double(block) / rate <= 0.1) block *= 2;
    return block;
}

void SetRate(NorvikState& s, float sRate) {
    const double r = sRate;
    if (r > 1e4) {
        std::int64_t d = Nearest(1e7 / r);
        while (d <= 0 || 1e7 / double(d) > s.Input.RateMax) ++d;
        s.Input.Rate = float(1e7 / double(d));
    } else if (r > 1e2) {
        s.Input.Rate = float(1e6 / double(Nearest(1e6 / r)));
    } else if (r > 10) {
        s.Input.Rate = float(1e5 / double(Nearest(1e5 / r)));
    } else if (r >= 1) {
        s.Input.Rate = float(5e4 / double(Nearest(5e4 / r)));
    } else {
        s.Input.Rate = sRate;
    }
}

bool StartAcquisition(NorvikState& s) {
    BuildRecordList(s);
    const float rate = s.Input.Rate;
    if (!CheckStart(s, double(s.Input.ListCount) * rate, true)) return false;
    // A buffer freed by another object's destruction needs a new probe.
    if (!s.Lib || !s.Dma.Address) {
        s.LastError = "No found " + s.ADCName + " on valid base ports!";
        return false;
    }
    if (!CreateRing(s)) return false;
    s.ChannelCodes.clear();
    for (std::int16_t channel : s.Input.ChannelList)
        s.ChannelCodes.push_back(ChannelCode(channel, s.ChannelRange[std::size_t(channel)], s.Mode));
    s.ChannelCodes.push_back(s.ChannelCodes[0]);

    const NorvikLibrary& lib = *s.Lib;
    lib.SET_ADSP_SPEED(0);
    const ClockBand& band = BandOf(rate);
    lib.SET_TIMER_SCALE(band.scale);
    lib.SET_INTER_DELAY(band.interDelay);
    // Below 1 frame/s the divisor is not used and may not fit.
    s.RateDivisor = std::int32_t(
        std::min(RoundHalfEven(band.clock / rate), double(std::numeric_limits<std::int32_t>::max())));
    s.LastError.clear();

    if (rate >= 1) {
        QString error;
        if (s.DmaEngine.Start([&s] { DmaAcquisitionThread(s); }, &error)) return true;
        s.LastError = QStringLiteral("Unable run thread for data reading!");
        return false;
    }
    const bool started = s.FrameEngine.Start(5, 1000.0 / rate, [&s](std::int64_t, std::int16_t* slot) {
        if (s.Lib->KADR(slot, s.ChannelCodes.data(), s.Input.ListCount) == 0) return true;
        s.LastError = s.ADCName + " does not answer: recording stopped!";
        return false;
    });
    if (!started) s.LastError = QStringLiteral("Unable set timer!");
    return started;
}

void StopAcquisition(NorvikState& s) {
    s.DmaEngine.Stop();
    s.FrameEngine.Stop();
}
