/*
 * Drives a wave-input capture through a process-wide SoundDevice in two modes. Single readings
 * open a small 8000 Hz capture of kSnapshotFrames frames on demand, keep the last completed buffer
 * in Snapshot, and let a 20 ms timer close it once no reading came for 100 ms. Recording opens the
 * device at the nearest accepted rate, splits InputSize into HeaderCount slices queued to the
 * device, and starts a poller thread that copies each filled slice into the driver's ring under
 * RingLock. Busy tells the poller to run and single readings to stay away. StopAcquisition and the
 * destructor clear it under PollLock, wake the poller, join it, and only then close the device.
 */
#include "mSound.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace {

using namespace std::chrono_literals;

// The frames in one snapshot buffer. CaptureSnapshot's index runs from 0 to 7 over them.
constexpr std::int32_t kSnapshotFrames = 8;
constexpr auto kPollPeriod = 10ms;

std::int32_t TickCount() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    // Keeps the low 32 bits of the steady clock's milliseconds.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ms));
}

bool Busy(const SoundDevice& d) { return d.Driver.Input.Busy.load(std::memory_order_acquire); }

void SetBusy(SoundDevice& d, bool busy) { d.Driver.Input.Busy.store(busy, std::memory_order_release); }

WAVEFORMATEX Format(std::int32_t channels, std::uint32_t rate) {
    WAVEFORMATEX format;
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<std::uint16_t>(channels);
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = 16;
    // The block is the bytes of one frame: 4 for stereo, so 44100 Hz gives 176400 bytes per
    // second.
    format.nBlockAlign = static_cast<std::uint16_t>(16 * channels / 8);
    format.nAvgBytesPerSec = format.nBlockAlign * rate;
    return format;
}

// Closes the open capture: the device stops, hands its buffers back, and
// only then are they unprepared and the device closed.
void CloseWaveIn(SoundDevice& d) {
    if (!d.WaveInHandle) return;
    WaveInReset(d.WaveInHandle);
    for (std::int32_t i = 0; i < d.PreparedHeaders; ++i) WaveInUnprepareHeader(d.WaveInHandle, &d.Headers[i]);
    d.PreparedHeaders = 0;
    // The snapshot header is unprepared whichever capture was open.
    WaveInUnprepareHeader(d.WaveInHandle, &d.SnapshotHeader);
    WaveInClose(d.WaveInHandle);
    d.WaveInHandle = nullptr;
}

// Closes the open capture, the recording's or the snapshot's, and stops
// the snapshot's close timer.
void CloseCapture(SoundDevice& d) {
    if (d.CloseTimer) d.CloseTimer->stop();
    CloseWaveIn(d);
}

bool SnapshotTimerActive(const SoundDevice& d) { return d.CloseTimer && d.CloseTimer->isActive(); }

}  // namespace

SoundDevice::SoundDevice() = default;

SoundDevice::~SoundDevice() {
    {
        std::lock_guard guard(PollLock);
        // Busy is cleared under PollLock, so the poller cannot check it, miss the notify and then
        // sleep through it.
        Driver.Input.Busy.store(false, std::memory_order_release);
    }
    PollWake.notify_all();
    if (Poller.joinable()) Poller.join();
    CloseWaveIn(*this);
}

SoundDevice& SoundState() {
    // One device for the whole process, made on first use.
    static SoundDevice device;
    return device;
}

// ---- Devices and formats

std::int32_t DeviceCount(SoundDevice&) {
    // The unsigned count is clamped so it fits an int32.
    return static_cast<std::int32_t>(std::min<std::uint32_t>(WaveInGetNumDevs(), INT32_MAX));
}

QString DeviceName(SoundDevice& d, std::int32_t id) {
    if (DeviceCount(d) < 1) {
        d.Driver.Device.Detected = false;
        d.Driver.Device.LastError = QStringLiteral("No sound devices!");
        return {};
    }
    WAVEINCAPS caps;
    if (WaveInGetDevCaps(static_cast<std::uint32_t>(id), &caps) != MMSYSERR_NOERROR) {
        d.Driver.Device.LastError = QStringLiteral("Error in WinMM!");
        return {};
    }
    return QString::fromStdString(caps.szPname);
}

MMRESULT QueryFormat(SoundDevice& d, std::int32_t id, std::int32_t channels, std::int64_t rate, bool open) {
    // Values that do not fit the format's fields are refused before any cast.
    if (channels < 1 || channels > 32767 || rate < 1 || rate > std::numeric_limits<std::uint32_t>::max())
        return WAVERR_BADFORMAT;
    const WAVEFORMATEX format = Format(channels, static_cast<std::uint32_t>(rate));
    const auto device = static_cast<std::uint32_t>(id);
    // The format is always queried first. Only when the query passes and open is set is the device
    // really opened, with its handle stored in d.WaveInHandle.
    const MMRESULT status = WaveInOpen(nullptr, device, &format, WAVE_FORMAT_QUERY);
    if (status != MMSYSERR_NOERROR || !open) return status;
    return WaveInOpen(&d.WaveInHandle, device, &format, 0);
}

// First the rounded request is tried, then its doublings while twice the value stays below
// Rates[0]. After that, every table entry not below the request is tried in table order. The first
// accepted value is written back to rate. When none is accepted, rate is unchanged and the last
// status is returned. A request of 7999.6, for instance, is tried first as 8000.
MMRESULT NearestRateOf(float& rate, const std::function<MMRESULT(std::int64_t rate)>& query) {
    const double requested = rate;
    // A request that rounds to nothing has no nearest rate: doubling it would never reach the table.
    if (!(requested > 0)) return WAVERR_BADFORMAT;
    // The cap at 4e18 keeps both the conversion and the doubling within int64.
    auto v = static_cast<std::int64_t>(std::nearbyint(std::min(requested, 4.0e18)));
    if (v < 1) return WAVERR_BADFORMAT;
    MMRESULT status = MMSYSERR_NOERROR;
    for (;;) {
        status = query(v);
        if (status == MMSYSERR_NOERROR) {
            rate = static_cast<float>(v);
            return status;
        }
        if (2 * v >= Rates[0]) break;
        v *= 2;
    }
    for (std::int32_t entry : Rates) {
        if (entry < requested) continue;
        status = query(entry);
        if (status == MMSYSERR_NOERROR) {
            rate = static_cast<float>(entry);
            return status;
        }
    }
    return status;
}

MMRESULT NearestRate(SoundDevice& d, float& rate, std::int32_t channels, bool open) {
    return NearestRateOf(rate, [&](std::int64_t v) { return QueryFormat(d, d.DeviceID, channels, v, open); });
}

// ---- Device description, probe, settings

void InitChannelTable(SoundDevice& d) {
    // These are the defaults before a probe: one channel of 16 bits, ±5 V, and a scale of 65536 /
    // 10.24 = 6400 counts per volt. RateMax 0 means no rate has been found yet.
    DeviceInfo& device = d.Driver.Device;
    device.Detected = false;
    device.BasePort = 0;
    device.Bits = 16;
    device.Ranges = {QString::fromUtf8("\u00b15 V")};
    device.UnitScales = {static_cast<float>(65536 / 10.24)};
    device.ChannelsCount = 1;
    d.Driver.Input.RateMax = 0;
    d.Driver.Input.InputSize = 131072;
}

bool OpenDevice(SoundDevice& d) {
    DeviceInfo& device = d.Driver.Device;
    InputState& input = d.Driver.Input;
    auto fail = [&] {
        device.Detected = false;
        return false;
    };
    if (DeviceCount(d) == 0) return fail();
    device.Detected = false;
    device.BasePort = 0;
    if (WaveInGetDevCaps(static_cast<std::uint32_t>(d.DeviceID), &d.Caps) != MMSYSERR_NOERROR) return fail();
    device.Bits = 16;
    // 16-bit stereo support gives Left and Right, and 16-bit mono alone gives Mono. A device
    // offering neither counts as not detected.
    if (d.Caps.dwFormats & WAVE_FORMAT_1S16) {
        device.ChannelsCount = 2;
        device.ChannelNames = {QStringLiteral("Left"), QStringLiteral("Right")};
    } else if (d.Caps.dwFormats & WAVE_FORMAT_1M16) {
        device.ChannelsCount = 1;
        device.ChannelNames = {QStringLiteral("Mono")};
    } else {
        return fail();
    }
    device.ChannelRanges.assign(std::size_t(device.ChannelsCount), 0);
    input.RateMax = 0;
    // RateMax becomes the first entry the device accepts for mono, walking from the table's last
    // entry, and stays 0 when none is accepted.
    for (auto rate = Rates.rbegin(); rate != Rates.rend(); ++rate)
        if (QueryFormat(d, d.DeviceID, 1, *rate, false) == MMSYSERR_NOERROR) {
            input.RateMax = static_cast<float>(*rate);
            break;
        }
    if (input.RateMax == 0) return fail();
    device.Detected = true;
    device.BasePort = -1;
    // While recording, the channel list and the snapshot buffers stay as they are, since the
    // running capture still uses them.
    if (!Busy(d)) {
        input.ChannelList.clear();
        for (std::int16_t ch = 0; ch < device.ChannelsCount; ++ch) input.ChannelList.push_back(ch);
        input.ListCount = device.ChannelsCount;
        // The snapshot capture writes into the buffer about to be replaced.
        CloseCapture(d);
        d.Snapshot.assign(std::size_t(device.ChannelsCount) * kSnapshotFrames, 0);
        d.SnapshotBuffer.assign(d.Snapshot.size(), 0);
        d.SnapshotIndex = 0;
    }
    return true;
}

bool TestDevice(SoundDevice& d) {
    if (DeviceCount(d) >= 1 && OpenDevice(d)) {
        d.Driver.Device.Detected = true;
        d.Driver.Device.BasePort = -1;
        return true;
    }
    d.Driver.Device.Detected = false;
    d.Driver.Device.BasePort = 0;
    // After a failed test DeviceID is -1, which the dialog maps to its first row and which is
    // never saved.
    d.DeviceID = -1;
    return false;
}

void LoadDeviceSettings(SoundDevice& d) {
    cRegistry& settings = d.Driver.Settings;
    const QString& key = d.Driver.DriverKey;
    qint32 value = 0;
    // A stored device that no longer exists starts from the first one.
    if (settings.GetDWORDValue(HKEY_CURRENT_USER, key, "DeviceID", value))
        d.DeviceID = value >= DeviceCount(d) || value < 0 ? 0 : value;
    if (settings.GetDWORDValue(HKEY_CURRENT_USER, key, "Rate", value)) {
        float rate;
        // The rate is stored as the float's bit pattern inside the DWORD, so memcpy reads it back
        // unchanged.
        std::memcpy(&rate, &value, sizeof rate);
        if (rate > 0 && rate <= 96000) d.Driver.Input.Rate = rate;
    }
    // A missing, out-of-range or NaN rate leaves any earlier positive rate in place, and otherwise
    // sets 8000.
    if (!(d.Driver.Input.Rate > 0)) d.Driver.Input.Rate = 8000;
}

void SaveDeviceSettings(SoundDevice& d) {
    cRegistry& settings = d.Driver.Settings;
    const QString& key = d.Driver.DriverKey;
    const float rate = d.Driver.Input.Rate;
    if (rate > 0 && rate <= 96000) {
        qint32 bits;
        std::memcpy(&bits, &rate, sizeof bits);
        settings.SetDWORDValue(HKEY_CURRENT_USER, key, "Rate", bits);
    }
    // DeviceID is written only for a detected device, so the -1 from a failed test is never
    // stored.
    if (d.Driver.Device.Detected) settings.SetDWORDValue(HKEY_CURRENT_USER, key, "DeviceID", d.DeviceID);
}

// ---- Single readings

std::int32_t CaptureSnapshot(SoundDevice& d) {
    // Returns the snapshot frame to read, or -1 while recording or when the capture cannot be
    // opened.
    if (Busy(d)) return -1;
    const std::int32_t channels = d.Driver.Device.ChannelsCount;
    // A new capture opens only when none is open and no close timer is pending.
    if (!d.WaveInHandle && !SnapshotTimerActive(d)) {
        if (channels < 1) return -1;
        const std::size_t samples = std::size_t(channels) * kSnapshotFrames;
        if (d.Snapshot.size() != samples) d.Snapshot.assign(samples, 0);
        d.SnapshotBuffer.assign(samples, 0);
        d.SnapshotHeader.lpData = reinterpret_cast<char*>(d.SnapshotBuffer.data());
        d.SnapshotHeader.dwBufferLength = static_cast<std::uint32_t>(samples * sizeof(std::int16_t));
        d.SnapshotHeader.dwBytesRecorded = 0;
        d.SnapshotHeader.dwFlags.store(0);
        const WAVEFORMATEX format = Format(channels, 8000);
        if (WaveInOpen(&d.WaveInHandle, static_cast<std::uint32_t>(d.DeviceID), &format, 0) != MMSYSERR_NOERROR) {
            d.WaveInHandle = nullptr;
            return -1;
        }
        // Prepare and start must both succeed. The buffer is queued only once its header reports
        // prepared.
        bool ok = WaveInPrepareHeader(d.WaveInHandle, &d.SnapshotHeader) == MMSYSERR_NOERROR &&
                  WaveInStart(d.WaveInHandle) == MMSYSERR_NOERROR;
        if (ok) {
            WaitHeaderFlags(d.SnapshotHeader, WHDR_PREPARED);
            ok = WaveInAddBuffer(d.WaveInHandle, &d.SnapshotHeader) == MMSYSERR_NOERROR;
        }
        if (!ok) {
            CloseWaveIn(d);
            return -1;
        }
        if (!d.CloseTimer) {
            d.CloseTimer = std::make_unique<QTimer>();
            QObject::connect(d.CloseTimer.get(), &QTimer::timeout, [&d] { SnapshotCloseTimerProc(d); });
        }
        // Every 20 ms the close timer checks whether readings have stopped.
        d.CloseTimer->start(20);
    }
    // A completed buffer is copied and queued again, and the index jumps to the last frame, 7.
    // Later calls step through 0 to 6, and the index then stays at 6 until the next buffer
    // completes.
    if (d.SnapshotHeader.dwFlags.load(std::memory_order_acquire) & WHDR_DONE) {
        // Keep the completed frames before the device writes the buffer again.
        std::copy(d.SnapshotBuffer.begin(), d.SnapshotBuffer.end(), d.Snapshot.begin());
        if (d.WaveInHandle) WaveInAddBuffer(d.WaveInHandle, &d.SnapshotHeader);
        d.SnapshotIndex = 7;
    } else if (d.SnapshotIndex < 6) {
        ++d.SnapshotIndex;
    } else if (d.SnapshotIndex == 7) {
        d.SnapshotIndex = 0;
    }
    // Each reading refreshes the time the close timer compares against.
    d.LastReadTick = TickCount();
    return d.SnapshotIndex;
}

void SnapshotCloseTimerProc(SoundDevice& d) {
    // The capture closes only after 100 ms with no reading. With a last read at 1000 ms, a check
    // at 1080 keeps it open and one at 1100 closes it.
    if (TickCount() - d.LastReadTick < 100) return;
    CloseCapture(d);
}

std::int16_t ReadChannel(SoundDevice& d, std::int16_t index) {
    const std::int32_t k = CaptureSnapshot(d);
    const std::int32_t channels = d.Driver.Device.ChannelsCount;
    if (k < 0 || index < 0 || index >= channels) return 0;
    // The snapshot is interleaved by frame: in stereo, frame 7 channel 1 is element 7 * 2 + 1 =
    // 15.
    return d.Snapshot[std::size_t(k) * std::size_t(channels) + std::size_t(index)];
}

std::vector<std::int16_t> ReadFrame(SoundDevice& d) {
    const std::vector<std::int16_t>& list = d.Driver.Input.ChannelList;
    // The frame has one entry per listed channel. A failed snapshot or an out-of-range entry reads
    // as 0.
    std::vector<std::int16_t> frame(list.size(), 0);
    const std::int32_t k = CaptureSnapshot(d);
    const std::int32_t channels = d.Driver.Device.ChannelsCount;
    if (k >= 0)
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i] >= 0 && list[i] < channels)
                frame[i] = d.Snapshot[std::size_t(k) * std::size_t(channels) + std::size_t(list[i])];
    return frame;
}

// ---- Recording

SliceLayout SliceSizes(std::int32_t inputSize, double rate) {
    // Tiny or negative sizes would leave slices of no frames.
    std::int64_t l = std::max<std::int64_t>(static_cast<std::int64_t>(std::nearbyint(inputSize / 2.0)), 64);
    while (l / rate > 0.05) {
        l = static_cast<std::int64_t>(std::nearbyint(l / 2.0));
        if (l < 64) break;
    }
    std::int64_t n = 2;
    while (n * l / rate < 1.0) {
        n *= 2;
        if (n >= 64 || n * l >= inputSize) break;
    }
    return {static_cast<std::int32_t>(l), static_cast<std::int32_t>(n)};
}

bool CheckWaveResult(SoundDevice& d, MMRESULT status, const QString& operation) {
    if (status == MMSYSERR_NOERROR) return true;
    const WaveInError cause = WaveInGetLastError();
    QString& error = d.Driver.Device.LastError;
    // The message names the failing operation and the device's text for the status. The last error
    // code in hex and its source are added only when that code is nonzero.
    error = "Error In \"" + operation + "\":\r\n\r\n" + WaveErrorText(status);
    if (cause.code != 0)
        error += "\r\n LastDllError: " + QString::number(cause.code, 16).toUpper() + "\r\n Source: \"" +
                 QString::fromStdString(cause.source) + "\"\r\n";
    return false;
}

QString WaveErrorText(MMRESULT status) { return QString::fromStdString(WaveInGetErrorText(status)); }

void WaitHeaderFlags(const WAVEHDR& header, std::uint32_t mask) {
    const auto deadline = std::chrono::steady_clock::now() + 3000ms;
    for (;;) {
        const std::uint32_t flags = header.dwFlags.load(std::memory_order_acquire);
        // The wait also ends when the flags are 0 or exactly WHDR_PREPARED, and in any case after
        // 3 s.
        if ((flags & mask) == mask || flags == WHDR_PREPARED || flags == 0) return;
        if (std::chrono::steady_clock::now() >= deadline) return;
        std::this_thread::sleep_for(1ms);
    }
}

bool StartAcquisition(SoundDevice& d) {
    DeviceInfo& device = d.Driver.Device;
    InputState& input = d.Driver.Input;
    // A given error replaces LastError, and a generic one is set only when nothing else was
    // recorded. Every failure stops the acquisition, which joins any poller and closes the device.
    auto fail = [&](const QString& error = {}) {
        if (!error.isEmpty()) device.LastError = error;
        StopAcquisition(d);
        if (device.LastError.isEmpty()) device.LastError = QStringLiteral("Error in Wave Input device!");
        return false;
    };
    // Busy is cleared first, so any earlier poller leaves its loop and can be joined by the
    // StopAcquisition below.
    SetBusy(d, false);
    device.LastError.clear();
    if (!(input.Rate > 0)) return fail(QStringLiteral("No Sampling Rate selected!"));
    if (input.ListCount <= 0) return fail(QStringLiteral("No one channel selected!"));
    if (input.Rate > input.RateMax) return fail(QStringLiteral("Device not support this sampling rate!"));
    // Single readings leave the device open, and an ended poller waits to be joined.
    if (d.WaveInHandle || d.Poller.joinable() || SnapshotTimerActive(d)) StopAcquisition(d);

    float rate = input.Rate;
    // The device opens with ListCount channels at the nearest accepted rate, and the rate actually
    // opened is stored back.
    if (!CheckWaveResult(d, NearestRate(d, rate, input.ListCount, true), "WaveInOpen")) return fail();
    input.Rate = rate;

    const SliceLayout layout = SliceSizes(input.InputSize, rate);
    const std::int32_t channels = input.ListCount;
    const std::int32_t align = 2 * channels;
    d.SliceFrames = layout.SliceFrames;
    d.HeaderCount = layout.HeaderCount;
    // The total is HeaderCount × SliceFrames frames: 32 × 256 = 8192, which in stereo is 16384
    // samples.
    input.InputSizeKadrs = d.HeaderCount * d.SliceFrames;
    input.InputSizeData = channels * input.InputSizeKadrs;
    if (!AllocateRingBuffer(input)) return fail(QStringLiteral("Error in Wave Input device!"));
    try {
        d.SliceBuffers.assign(std::size_t(input.InputSizeKadrs) * std::size_t(channels), 0);
        d.Headers = std::make_unique<WAVEHDR[]>(std::size_t(d.HeaderCount));
    } catch (const std::bad_alloc&) {
        return fail();
    }
    d.PreparedHeaders = 0;
    for (std::int32_t i = 0; i < d.HeaderCount; ++i) {
        WAVEHDR& header = d.Headers[i];
        // The slices lie back to back in one buffer, and header i starts at frame i × SliceFrames.
        header.lpData = reinterpret_cast<char*>(d.SliceBuffers.data() + std::size_t(i) * d.SliceFrames * channels);
        header.dwBufferLength = static_cast<std::uint32_t>(d.SliceFrames * align);
        if (!CheckWaveResult(d, WaveInPrepareHeader(d.WaveInHandle, &header), "waveInPrepareHeader")) return fail();
        d.PreparedHeaders = i + 1;
        WaitHeaderFlags(header, WHDR_PREPARED);
        const MMRESULT added = WaveInAddBuffer(d.WaveInHandle, &header);
        if (added != MMSYSERR_NOERROR) {
            // After two buffers the recording makes do with the ones it has.
            if (i <= 1) {
                CheckWaveResult(d, added, "waveInAddBuffer");
                return fail();
            }
            d.HeaderCount = i;
            input.InputSizeKadrs = d.HeaderCount * d.SliceFrames;
            input.InputSizeData = channels * input.InputSizeKadrs;
            break;
        }
    }
    // The poller starts at header 0, since the device fills the buffers in the order they were
    // queued.
    d.SliceIndex = 0;
    if (!CheckWaveResult(d, WaveInStart(d.WaveInHandle), "waveInStart")) return fail();
    // Busy is set before the thread starts, so the poller's loop runs. If the thread cannot be
    // made, fail stops everything again.
    SetBusy(d, true);
    try {
        d.Poller = std::thread(PollWaveBuffers, std::ref(d));
    } catch (const std::system_error&) {
        return fail(QStringLiteral("Unable create thread!"));
    }
    return true;
}

void StopAcquisition(SoundDevice& d) {
    {
        std::lock_guard guard(d.PollLock);
        SetBusy(d, false);
    }
    d.PollWake.notify_all();
    if (d.Poller.joinable()) d.Poller.join();
    // The device closes only after the join, so the poller never queues a buffer on a closed
    // handle.
    CloseCapture(d);
}

void PublishSlice(SoundDevice& d, const std::int16_t* samples) {
    InputState& input = d.Driver.Input;
    std::lock_guard guard(d.RingLock);
    const std::size_t width = std::size_t(input.RingChannels);
    const std::uint64_t written = input.Written.load(std::memory_order_relaxed);
    // Slices never straddle the ring's end: it holds a whole number of them.
    const std::size_t column = std::size_t(written % std::uint64_t(input.RingFrames)) + 1;
    std::memcpy(input.Ring.data() + column * width, samples, std::size_t(d.SliceFrames) * width * sizeof(std::int16_t));
    const std::uint64_t total = written + std::uint64_t(d.SliceFrames);
    input.Written.store(total, std::memory_order_release);
    // The device fills the next slice meanwhile, so HeaderCount - 1 slices may wait.
    const std::uint64_t kept = std::uint64_t(std::max(d.HeaderCount - 1, 1)) * std::uint64_t(d.SliceFrames);
    if (total - input.Taken.load(std::memory_order_acquire) > kept)
        input.Taken.store(total - kept, std::memory_order_release);
    CountWaitingFrames(input);
}

void PollWaveBuffers(SoundDevice& d) {
    // All headers share one length, so the first header's length tells a full slice.
    const std::uint32_t full = d.Headers[0].dwBufferLength;
    while (Busy(d)) {
        WAVEHDR& header = d.Headers[d.SliceIndex];
        const auto done = [&] { return (header.dwFlags.load(std::memory_order_acquire) & WHDR_DONE) != 0; };
        {
            std::unique_lock lock(d.PollLock);
            while (Busy(d) && !done()) d.PollWake.wait_for(lock, kPollPeriod);
        }
        if (!Busy(d)) break;
        // A slice handed back unfilled means the device stopped.
        if (header.dwBytesRecorded < full) break;
        PublishSlice(d, reinterpret_cast<const std::int16_t*>(header.lpData));
        // The byte count is reset before the buffer is queued again, so the next fill is measured
        // afresh.
        header.dwBytesRecorded = 0;
        if (WaveInAddBuffer(d.WaveInHandle, &header) != MMSYSERR_NOERROR) break;
        // The slices are taken round-robin in the order they were queued.
        d.SliceIndex = d.SliceIndex + 1 == d.HeaderCount ? 0 : d.SliceIndex + 1;
    }
    // Clearing Busy on any exit tells readers, and a later StartAcquisition, that the recording
    // has ended.
    SetBusy(d, false);
}
