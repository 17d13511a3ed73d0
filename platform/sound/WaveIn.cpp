/*
 * Sound capture through ALSA behind wave-input calls. Devices() rebuilds the device list on every
 * call, from the environment variable or from the sound cards, and drops the profiles of devices
 * that left it. Each time a device can be opened, a DeviceProfile is learnt and kept by
 * DeviceEntry::Key, so WaveInGetDevCaps and format queries still get answers while the device is
 * busy. WaveInOpen configures the PCM and registers a WaveInStream in Handles(). WaveInAddBuffer
 * appends headers under the stream's lock, and WaveInStart launches ReadLoop, which fills the
 * front header and marks it done. WaveInReset and WaveInClose stop the reader before returning the
 * queue, and each public call records its error per thread in lastError.
 */
#include "WaveIn.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

// A stream opened for recording. The reader thread owns the front header of
// the queue while it runs; everything else is guarded by `lock`.
struct WaveInStream {
    // Owned by the stream; WaveInClose closes it through ClosePcm together with `held`.
    snd_pcm_t* pcm = nullptr;
    // ClosePcm releases this name from Held(); an empty name makes ClosePcm skip the Held() set.
    std::string held;  // name of the exclusive device this stream holds, else empty
    // A copy made at open; ReadLoop takes the frame size (nBlockAlign) and the rate from it.
    WAVEFORMATEX format;
    // Set when snd_pcm_type is SND_PCM_TYPE_NULL; ReadLoop then limits reads to elapsed time and
    // zeroes what it reads.
    bool paced = false;  // a device without a clock or samples of its own (ALSA "null")

    std::mutex lock;
    // Notified by StopReader; only the paced wait in ReadLoop sleeps on it.
    std::condition_variable wake;
    // WaveInAddBuffer appends at the back; ReadLoop fills and pops the front; ReturnQueue empties
    // it.
    std::deque<WAVEHDR*> queue;
    // Set by StopReader and checked by the reader before each wait and each read; StopReader
    // clears it after the join so WaveInStart can run the stream again.
    bool stopping = false;
    // Set by ReadLoop's fail; WaveInAddBuffer and WaveInStart then refuse with MMSYSERR_NODRIVER,
    // and nothing clears it.
    bool failed = false;
    int error = 0;  // the ALSA error that ended the reader
    const char* errorSource = "";
    // Joinable from WaveInStart until StopReader joins it, even after ReadLoop has returned;
    // WaveInStart treats joinable as already recording.
    std::thread reader;
};

namespace {

using Clock = std::chrono::steady_clock;

struct DeviceEntry {
    std::string pcm;         // name ALSA opens
    std::string name;        // name shown to the user
    int card = -1;           // sound card number, -1 for a configured name
    bool exclusive = false;  // one handle at a time, like a hardware device

    // Profiles are stored under this key, so the same PCM listed once plain and once exclusive
    // keeps two descriptions; for example "exclusive:hw:0\nhw:0" against "hw:0\nhw:0".
    std::string Key() const { return (exclusive ? "exclusive:" : "") + pcm + '\n' + name; }
};

// What the calling thread's latest call reports through WaveInGetLastError.
struct LastError {
    // The errno magnitude, always non-negative.
    std::uint32_t code = 0;
    const char* source = "";
};
// thread_local, so each thread reads back the outcome of its own latest call.
thread_local LastError lastError;

// Every public call starts here, so a call that succeeds leaves code 0.
void ClearLastError() { lastError = {}; }

void SetLastError(int alsaStatus, const char* source) {
    // ALSA statuses are negated errno values and are stored as their magnitude, so -EBUSY becomes
    // EBUSY; a positive value such as a system_error code is kept as it is.
    lastError = {static_cast<std::uint32_t>(alsaStatus < 0 ? -alsaStatus : alsaStatus), source};
}

// ALSA reports every failed open on stderr; the callers report failures themselves.
void SilentErrorHandler(const char*, int, const char*, int, const char*, ...) {}

// Runs once per process; Devices() calls it before any enumeration or open.
void InitAlsa() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(SilentErrorHandler); });
}

std::mutex& HandlesLock() {
    static std::mutex lock;
    return lock;
}

// Every live stream; IsOpen checks a handle against this set before any call dereferences it.
std::set<WaveInStream*>& Handles() {
    static std::set<WaveInStream*> handles;
    return handles;
}

bool IsOpen(HWAVEIN handle) {
    std::lock_guard guard(HandlesLock());
    // A null handle is rejected, and the pointer is only compared, never dereferenced.
    return handle && Handles().count(handle) != 0;
}

// Splits on commas, trims spaces and tabs, strips an "exclusive:" prefix and drops empty items, so
// "" yields no devices; " exclusive:hw:0 , null" yields an exclusive hw:0 and a shared null, both
// with card -1.
std::vector<DeviceEntry> ConfiguredDevices(const char* names) {
    std::vector<DeviceEntry> devices;
    std::stringstream list(names);
    std::string name;
    const std::string exclusive = "exclusive:";
    while (std::getline(list, name, ',')) {
        name.erase(0, name.find_first_not_of(" \t"));
        name.erase(name.find_last_not_of(" \t") + 1);
        const bool held = name.compare(0, exclusive.size(), exclusive) == 0;
        if (held) name.erase(0, exclusive.size());
        if (!name.empty()) devices.push_back({name, name, -1, held});
    }
    return devices;
}

// Walks the cards with snd_card_next until it reports -1 and skips any card whose control cannot
// be opened. The card id and name fall back to the number and "hw:N" when card info fails. Every
// device is listed as shared, never exclusive.
std::vector<DeviceEntry> SystemDevices() {
    std::vector<DeviceEntry> devices;
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0) {
        snd_ctl_t* ctl = nullptr;
        const std::string hw = "hw:" + std::to_string(card);
        // Nothing to close here, because the open failed.
        if (snd_ctl_open(&ctl, hw.c_str(), 0) < 0) continue;
        snd_ctl_card_info_t* cardInfo;
        snd_ctl_card_info_alloca(&cardInfo);
        std::string cardId = std::to_string(card);
        std::string cardName = hw;
        if (snd_ctl_card_info(ctl, cardInfo) >= 0) {
            cardId = snd_ctl_card_info_get_id(cardInfo);
            cardName = snd_ctl_card_info_get_name(cardInfo);
        }
        snd_pcm_info_t* pcmInfo;
        snd_pcm_info_alloca(&pcmInfo);
        int device = -1;
        // Only subdevice 0 of each device is asked whether it captures.
        while (snd_ctl_pcm_next_device(ctl, &device) == 0 && device >= 0) {
            snd_pcm_info_set_device(pcmInfo, static_cast<unsigned>(device));
            snd_pcm_info_set_subdevice(pcmInfo, 0);
            snd_pcm_info_set_stream(pcmInfo, SND_PCM_STREAM_CAPTURE);
            if (snd_ctl_pcm_info(ctl, pcmInfo) < 0) continue;  // playback only
            // Through ALSA's plug layer, which converts rates and channels as a
            // system mixer would.
            devices.push_back({"plughw:CARD=" + cardId + ",DEV=" + std::to_string(device),
                               cardName + ": " + snd_pcm_info_get_name(pcmInfo), card});
        }
        // Closed only after all of its devices have been listed.
        snd_ctl_close(ctl);
    }
    return devices;
}

// ---- What a device records, learnt while it could be opened

// The rates sound hardware names; a device that takes rates only from a list
// takes these.
constexpr std::array<unsigned, 15> kStandardRates = {5512,  8000,  11025, 16000,  22050,  32000,  44100, 48000,
                                                     64000, 88200, 96000, 176400, 192000, 352800, 384000};
// Channel counts described in full; larger ones are known only when asked.
constexpr unsigned kLearntChannels = 8;
// The largest number of remembered query answers per device; at that size RememberAnswer clears
// them all rather than the oldest.
constexpr std::size_t kMaxAnswers = 256;

// What LearnRates found for one channel count with interleaved 16-bit little-endian access.
struct RateSpace {
    bool records = false;  // 16-bit PCM with this many channels at all
    unsigned min = 0, max = 0;
    bool continuous = false;     // every whole rate in min .. max, not only listed ones
    std::uint32_t standard = 0;  // bit i: kStandardRates[i]
};

// The description of one device: its caps, and rate spaces indexed by channels - 1 for 1 to
// kLearntChannels.
struct DeviceProfile {
    WAVEINCAPS caps;
    unsigned channelsMax = 0;
    std::array<RateSpace, kLearntChannels> spaces;
    std::map<std::pair<unsigned, unsigned>, bool> answers;  // (channels, rate) asked while the device was free
};

// Guards Profiles() and every profile in it.
std::mutex& ProfilesLock() {
    static std::mutex lock;
    return lock;
}

// By DeviceEntry::Key.
std::map<std::string, DeviceProfile>& Profiles() {
    static std::map<std::string, DeviceProfile> profiles;
    return profiles;
}

std::optional<bool> Answer(const DeviceProfile& profile, unsigned channels, unsigned rate) {
    if (const auto known = profile.answers.find({channels, rate}); known != profile.answers.end())
        return known->second;
    if (channels == 0 || channels > profile.channelsMax) return false;
    if (channels > kLearntChannels) return std::nullopt;
    const RateSpace& space = profile.spaces[channels - 1];
    if (!space.records) return false;
    // The bounds were reported by the device itself, so they count without a bit.
    if (rate == space.min || rate == space.max) return true;
    const auto standard = std::find(kStandardRates.begin(), kStandardRates.end(), rate);
    if (standard != kStandardRates.end()) return (space.standard >> (standard - kStandardRates.begin())) & 1u;
    // A rate that no list names is taken only by a converting device, and only strictly inside its
    // bounds.
    return space.continuous && rate > space.min && rate < space.max;
}

// Rebuilt on every call, so device numbers follow the current list.
std::vector<DeviceEntry> Devices() {
    InitAlsa();
    const char* names = std::getenv("QUILLMETER_SOUND_DEVICES");
    std::vector<DeviceEntry> devices = names ? ConfiguredDevices(names) : SystemDevices();
    // A device that left the list may come back as another one.
    std::set<std::string> present;
    for (const DeviceEntry& device : devices) present.insert(device.Key());
    std::lock_guard guard(ProfilesLock());
    // A device that comes back under a different key is learnt anew on its next open.
    std::erase_if(Profiles(), [&](const auto& entry) { return !present.count(entry.first); });
    return devices;
}

MMRESULT ResultOf(int alsaError) {
    // Statuses are negated first; -EBUSY and -EAGAIN map to MMSYSERR_ALLOCATED, which the callers
    // take to mean busy, so they answer from the profile.
    switch (-alsaError) {
        case EBUSY:
        case EAGAIN: return MMSYSERR_ALLOCATED;
        case ENOMEM: return MMSYSERR_NOMEM;
        case ENOENT:
        case ENODEV:
        case ENXIO: return MMSYSERR_NODRIVER;
        case EINVAL: return WAVERR_BADFORMAT;
        default: return MMSYSERR_ERROR;
    }
}

// The device behind a number; WAVE_MAPPER is the first one.
const DeviceEntry* Device(const std::vector<DeviceEntry>& devices, std::uint32_t deviceId) {
    // With an empty list, even WAVE_MAPPER gives null and so MMSYSERR_BADDEVICEID.
    if (deviceId == WAVE_MAPPER) deviceId = 0;
    return deviceId < devices.size() ? &devices[deviceId] : nullptr;
}

// ---- Opening

std::mutex& HeldLock() {
    static std::mutex lock;
    return lock;
}

// Exclusive devices some handle holds, by ALSA name.
std::set<std::string>& Held() {
    // Guarded by HeldLock; this gives single-open behaviour to exclusive names inside this process
    // only.
    static std::set<std::string> held;
    return held;
}

// Opens the device for capture; an ALSA status. An exclusive device stays
// held until ClosePcm.
int OpenPcm(const DeviceEntry& device, snd_pcm_t** pcm) {
    // The lock is taken only for exclusive devices and held across snd_pcm_open, so two opens of
    // the same name cannot both pass the check.
    std::unique_lock guard(HeldLock(), std::defer_lock);
    if (device.exclusive) {
        guard.lock();
        if (Held().count(device.pcm)) return -EBUSY;
    }
    // SND_PCM_NONBLOCK makes a busy device fail at once instead of blocking, and it also makes
    // reads return -EAGAIN, which ReadLoop handles.
    const int status = snd_pcm_open(pcm, device.pcm.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
    if (status >= 0 && device.exclusive) Held().insert(device.pcm);
    return status;
}

void ClosePcm(snd_pcm_t* pcm, const std::string& held) {
    snd_pcm_close(pcm);
    // Shared devices pass an empty name and touch no shared state beyond the close.
    if (held.empty()) return;
    std::lock_guard guard(HeldLock());
    Held().erase(held);
}

// For brief opens that close again in the same call.
void ClosePcm(snd_pcm_t* pcm, const DeviceEntry& device) {
    ClosePcm(pcm, device.exclusive ? device.pcm : std::string());
}

// 16-bit interleaved PCM with `channels` channels, refined from the device's whole space.
bool Refine16Bit(snd_pcm_t* pcm, const snd_pcm_hw_params_t* any, snd_pcm_hw_params_t* params, unsigned channels) {
    // Starts from a copy of the full space, so each test is independent of the one before; any
    // refusal gives false.
    snd_pcm_hw_params_copy(params, any);
    return snd_pcm_hw_params_set_access(pcm, params, SND_PCM_ACCESS_RW_INTERLEAVED) == 0 &&
           snd_pcm_hw_params_set_format(pcm, params, SND_PCM_FORMAT_S16_LE) == 0 &&
           snd_pcm_hw_params_set_channels(pcm, params, channels) == 0;
}

bool Records(snd_pcm_t* pcm, const snd_pcm_hw_params_t* any, unsigned channels, unsigned rate) {
    snd_pcm_hw_params_t* params;
    snd_pcm_hw_params_alloca(&params);
    // test_rate only probes and leaves `params` unchanged.
    return Refine16Bit(pcm, any, params, channels) && snd_pcm_hw_params_test_rate(pcm, params, rate, 0) == 0;
}

// When refinement fails, `records` stays false with both bounds 0. Otherwise every standard rate
// is tested into its bit, and then one odd rate is probed.
RateSpace LearnRates(snd_pcm_t* pcm, const snd_pcm_hw_params_t* any, unsigned channels) {
    RateSpace space;
    snd_pcm_hw_params_t* params;
    snd_pcm_hw_params_alloca(&params);
    if (!Refine16Bit(pcm, any, params, channels) || snd_pcm_hw_params_get_rate_min(params, &space.min, nullptr) < 0 ||
        snd_pcm_hw_params_get_rate_max(params, &space.max, nullptr) < 0)
        return space;
    space.records = true;
    for (std::size_t i = 0; i < kStandardRates.size(); ++i)
        if (snd_pcm_hw_params_test_rate(pcm, params, kStandardRates[i], 0) == 0) space.standard |= 1u << i;
    // A rate no list names tells a converting device from one that takes listed rates only.
    unsigned odd = space.min + 1;
    // Keeps the probe off the list: min 8000 tests 8001, while min 11024 would hit 11025 and test
    // 11026 instead.
    if (std::find(kStandardRates.begin(), kStandardRates.end(), odd) != kStandardRates.end()) ++odd;
    // A device whose range is too narrow to hold the probe is not called continuous.
    space.continuous = space.max > odd && snd_pcm_hw_params_test_rate(pcm, params, odd, 0) == 0;
    return space;
}

// Describes a device open but not yet configured.
DeviceProfile Learn(snd_pcm_t* pcm, const DeviceEntry& device) {
    DeviceProfile profile;
    profile.caps.szPname = device.name;
    // For example, ALSA 1.2 gives 0x0102.
    profile.caps.vDriverVersion = (SND_LIB_MAJOR << 8) | SND_LIB_MINOR;
    snd_pcm_hw_params_t* any;
    snd_pcm_hw_params_alloca(&any);
    snd_pcm_hw_params_t* params;
    snd_pcm_hw_params_alloca(&params);
    if (snd_pcm_hw_params_any(pcm, any) >= 0) {
        snd_pcm_hw_params_copy(params, any);
        if (snd_pcm_hw_params_set_access(pcm, params, SND_PCM_ACCESS_RW_INTERLEAVED) == 0 &&
            snd_pcm_hw_params_set_format(pcm, params, SND_PCM_FORMAT_S16_LE) == 0)
            snd_pcm_hw_params_get_channels_max(params, &profile.channelsMax);
        // Spaces above channelsMax keep `records` false.
        for (unsigned channels = 1; channels <= std::min(profile.channelsMax, kLearntChannels); ++channels)
            profile.spaces[channels - 1] = LearnRates(pcm, any, channels);
    }
    struct Bit {
        unsigned channels, rate;
        std::uint32_t bit;
    };
    // `answers` is still empty here, so these bits come from the learnt spaces alone, and unknown
    // counts as no.
    for (const Bit& b : {Bit{1, 11025, WAVE_FORMAT_1M16}, Bit{2, 11025, WAVE_FORMAT_1S16},
                         Bit{1, 22050, WAVE_FORMAT_2M16}, Bit{2, 22050, WAVE_FORMAT_2S16},
                         Bit{1, 44100, WAVE_FORMAT_4M16}, Bit{2, 44100, WAVE_FORMAT_4S16}})
        if (Answer(profile, b.channels, b.rate).value_or(false)) profile.caps.dwFormats |= b.bit;
    // Two channels are reported if any stereo format bit was set.
    const bool stereo = profile.caps.dwFormats & (WAVE_FORMAT_1S16 | WAVE_FORMAT_2S16 | WAVE_FORMAT_4S16);
    profile.caps.wChannels = stereo ? 2 : 1;
    if (device.card >= 0) {
        // USB devices name their vendor and product.
        std::ifstream usb("/proc/asound/card" + std::to_string(device.card) + "/usbid");
        unsigned vendor = 0, product = 0;
        std::string line;
        // The file holds "vendor:product" in hex; for cards without it both ids stay 0.
        if (std::getline(usb, line) && std::sscanf(line.c_str(), "%x:%x", &vendor, &product) == 2) {
            profile.caps.wMid = static_cast<std::uint16_t>(vendor);
            profile.caps.wPid = static_cast<std::uint16_t>(product);
        }
    }
    return profile;
}

// Keeps what an open device tells about itself; refresh replaces an earlier description.
void Remember(snd_pcm_t* pcm, const DeviceEntry& device, bool refresh) {
    {
        std::lock_guard guard(ProfilesLock());
        if (!refresh && Profiles().count(device.Key())) return;
    }
    DeviceProfile profile = Learn(pcm, device);
    std::lock_guard guard(ProfilesLock());
    Profiles()[device.Key()] = std::move(profile);
}

// Ignored for a device with no profile, so answers are kept only beside a learnt description.
void RememberAnswer(const DeviceEntry& device, unsigned channels, unsigned rate, bool records) {
    std::lock_guard guard(ProfilesLock());
    const auto profile = Profiles().find(device.Key());
    if (profile == Profiles().end()) return;
    auto& answers = profile->second.answers;
    if (answers.size() >= kMaxAnswers) answers.clear();
    answers[{channels, rate}] = records;
}

// Returns a copy, so the caller reads it after the lock is released.
std::optional<DeviceProfile> Profile(const DeviceEntry& device) {
    std::lock_guard guard(ProfilesLock());
    const auto profile = Profiles().find(device.Key());
    if (profile == Profiles().end()) return std::nullopt;
    return profile->second;
}

// Only 16-bit PCM with nBlockAlign equal to twice the channel count is accepted, for example 4 for
// stereo; nAvgBytesPerSec is not looked at.
bool ValidFormat(const WAVEFORMATEX* format) {
    return format && format->wFormatTag == WAVE_FORMAT_PCM && format->wBitsPerSample == 16 &&
           format->nChannels >= 1 && format->nSamplesPerSec >= 1 &&
           format->nBlockAlign == 2 * format->nChannels;
}

// A refused access, format, channel count or rate gives WAVERR_BADFORMAT, and the failing call is
// recorded as the last error. A failing hw_params is mapped through ResultOf. The PCM is left
// prepared but not started.
MMRESULT Configure(snd_pcm_t* pcm, const WAVEFORMATEX& format) {
    snd_pcm_hw_params_t* params;
    snd_pcm_hw_params_alloca(&params);
    int status = snd_pcm_hw_params_any(pcm, params);
    if (status < 0) {
        SetLastError(status, "snd_pcm_hw_params_any");
        return MMSYSERR_ERROR;
    }
    const auto refused = [](int status, const char* source) {
        SetLastError(status, source);
        return WAVERR_BADFORMAT;
    };
    if ((status = snd_pcm_hw_params_set_access(pcm, params, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0)
        return refused(status, "snd_pcm_hw_params_set_access");
    if ((status = snd_pcm_hw_params_set_format(pcm, params, SND_PCM_FORMAT_S16_LE)) < 0)
        return refused(status, "snd_pcm_hw_params_set_format");
    if ((status = snd_pcm_hw_params_set_channels(pcm, params, format.nChannels)) < 0)
        return refused(status, "snd_pcm_hw_params_set_channels");
    // The rate must be exact (dir 0); the plug layer's conversion is what lets devices listed
    // through plughw take rates their hardware lacks.
    if ((status = snd_pcm_hw_params_set_rate(pcm, params, format.nSamplesPerSec, 0)) < 0)
        return refused(status, "snd_pcm_hw_params_set_rate");
    // Half a second of device buffer in 20 ms periods rides out a busy reader.
    unsigned bufferTime = 500000, periodTime = 20000;
    // The device picks the nearest sizes it has, and those results are not checked.
    snd_pcm_hw_params_set_buffer_time_near(pcm, params, &bufferTime, nullptr);
    snd_pcm_hw_params_set_period_time_near(pcm, params, &periodTime, nullptr);
    if ((status = snd_pcm_hw_params(pcm, params)) < 0) {
        SetLastError(status, "snd_pcm_hw_params");
        return ResultOf(status);
    }
    if ((status = snd_pcm_prepare(pcm)) < 0) {
        SetLastError(status, "snd_pcm_prepare");
        return MMSYSERR_ERROR;
    }
    return MMSYSERR_NOERROR;
}

// Hands every queued header back as done (reset, device failure).
void ReturnQueue(WaveInStream& stream) {
    const Clock::time_point now = Clock::now();
    for (WAVEHDR* header : stream.queue) {
        header->doneTime = now;
        header->dwFlags.store((header->dwFlags.load() & ~WHDR_INQUEUE) | WHDR_DONE, std::memory_order_release);
    }
    stream.queue.clear();
}

// Runs on the reader thread until it sees stopping or fails. Each round works out the paced
// budget, waits up to 10 ms for frames, peeks at the front header and reads into it at
// dwBytesRecorded. With no header queued, frames go into scratch and are dropped, which keeps the
// device draining. A header is completed once less than one frame of room remains.
void ReadLoop(WaveInStream* stream) {
    snd_pcm_t* pcm = stream->pcm;
    const std::uint32_t align = stream->format.nBlockAlign;
    const double rate = stream->format.nSamplesPerSec;
    // Room for 1024 frames, used only when no header is queued.
    std::vector<char> scratch(static_cast<std::size_t>(align) * 1024);
    // `start` and `delivered` are used only by the pacing.
    const Clock::time_point start = Clock::now();
    std::uint64_t delivered = 0;

    // Marks the stream failed and hands every queued header back; the reader then returns.
    auto fail = [stream](int error, const char* source) {
        std::lock_guard guard(stream->lock);
        stream->failed = true;
        stream->error = error;
        stream->errorSource = source;
        ReturnQueue(*stream);
    };

    snd_pcm_start(pcm);
    for (;;) {
        snd_pcm_sframes_t allowed = -1;  // no limit
        if (stream->paced) {
            // A device without a clock delivers at once; hand frames out as real time passes.
            const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            // At 8000 Hz, 0.5 s elapsed allows 4000 frames; with 3000 already delivered, 1000 may
            // be read now.
            allowed = static_cast<snd_pcm_sframes_t>(elapsed * rate) - static_cast<snd_pcm_sframes_t>(delivered);
            if (allowed <= 0) {
                // The time the next frame falls due, (delivered + 1) / rate seconds after start;
                // the wait lasts at least 1 ms and ends early once stopping is set.
                const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>((delivered + 1) / rate));
                std::unique_lock guard(stream->lock);
                if (stream->wake.wait_until(guard, std::max(due, Clock::now() + std::chrono::milliseconds(1)),
                                            [stream] { return stream->stopping; }))
                    return;
                continue;
            }
        }
        {
            std::lock_guard guard(stream->lock);
            if (stream->stopping) return;
        }
        // The 10 ms bound lets the reader see `stopping` within about that long. A negative result
        // is recovered silently with capture restarted, and the reader fails only when that fails.
        const int ready = snd_pcm_wait(pcm, 10);
        if (ready < 0) {
            if (snd_pcm_recover(pcm, ready, 1) < 0 || snd_pcm_start(pcm) < 0) return fail(ready, "snd_pcm_wait");
            continue;
        }
        if (ready == 0) continue;

        WAVEHDR* header = nullptr;
        {
            std::lock_guard guard(stream->lock);
            if (stream->stopping) return;
            // The front header is taken under the lock but filled without it. WaveInAddBuffer only
            // appends at the back, and Reset and Close join this thread before they return the
            // queue.
            if (!stream->queue.empty()) header = stream->queue.front();
        }
        char* target = scratch.data();
        snd_pcm_uframes_t room = scratch.size() / align;
        if (header) {
            target = header->lpData + header->dwBytesRecorded;
            // A remainder smaller than one frame makes room 0.
            room = (header->dwBufferLength - header->dwBytesRecorded) / align;
        }
        if (allowed >= 0) room = std::min<snd_pcm_uframes_t>(room, static_cast<snd_pcm_uframes_t>(allowed));
        snd_pcm_sframes_t got = 0;
        // Room is 0 for a header shorter than one frame; it then reads nothing and is handed back
        // empty just below.
        if (room > 0) {
            got = snd_pcm_readi(pcm, target, room);
            // Nothing ready after all, since the PCM is non-blocking.
            if (got == -EAGAIN) continue;
            if (got < 0) {
                if (snd_pcm_recover(pcm, static_cast<int>(got), 1) < 0 || snd_pcm_start(pcm) < 0)
                    return fail(static_cast<int>(got), "snd_pcm_readi");
                continue;
            }
            // A device without a clock writes nothing: it records silence.
            if (stream->paced) std::memset(target, 0, static_cast<std::size_t>(got) * align);
            // Counts frames read into scratch too, so the pacing covers them.
            delivered += static_cast<std::uint64_t>(got);
        }
        if (!header) continue;
        header->dwBytesRecorded += static_cast<std::uint32_t>(got) * align;
        // Done when less than one frame is left; with 4-byte frames, a 1000-byte buffer completes
        // after 250 frames.
        if (header->dwBufferLength - header->dwBytesRecorded < align) {
            std::lock_guard guard(stream->lock);
            stream->queue.pop_front();
            // doneTime is written before the releasing store, so a caller that sees WHDR_DONE sees
            // it.
            header->doneTime = Clock::now();
            header->dwFlags.store((header->dwFlags.load() & ~WHDR_INQUEUE) | WHDR_DONE, std::memory_order_release);
        }
    }
}

// With no reader running, this only toggles the flag. `stopping` is cleared after the join so that
// a later WaveInStart works.
void StopReader(WaveInStream& stream) {
    {
        std::lock_guard guard(stream.lock);
        stream.stopping = true;
    }
    stream.wake.notify_all();
    if (stream.reader.joinable()) stream.reader.join();
    std::lock_guard guard(stream.lock);
    stream.stopping = false;
}

}  // namespace

std::uint32_t WaveInGetNumDevs() {
    ClearLastError();
    // Counting rebuilds the list, which also forgets the profiles of departed devices.
    return static_cast<std::uint32_t>(Devices().size());
}

MMRESULT WaveInGetDevCaps(std::uint32_t deviceId, WAVEINCAPS* caps) {
    ClearLastError();
    if (!caps) return MMSYSERR_INVALPARAM;
    const std::vector<DeviceEntry> devices = Devices();
    const DeviceEntry* device = Device(devices, deviceId);
    if (!device) return MMSYSERR_BADDEVICEID;
    snd_pcm_t* pcm = nullptr;
    // A brief open refreshes the profile whenever the device is free.
    const int status = OpenPcm(*device, &pcm);
    if (status >= 0) {
        Remember(pcm, *device, true);
        ClosePcm(pcm, *device);
    }
    // Busy: held by a recording, single readings or another program.
    const std::optional<DeviceProfile> profile =
        status >= 0 || ResultOf(status) == MMSYSERR_ALLOCATED ? Profile(*device) : std::nullopt;
    if (!profile) {
        SetLastError(status, "snd_pcm_open");
        return ResultOf(status);
    }
    *caps = profile->caps;
    return MMSYSERR_NOERROR;
}

MMRESULT WaveInOpen(HWAVEIN* handle, std::uint32_t deviceId, const WAVEFORMATEX* format, std::uint32_t flags) {
    ClearLastError();
    const bool query = flags & WAVE_FORMAT_QUERY;
    if (!query && !handle) return MMSYSERR_INVALPARAM;
    if (!ValidFormat(format)) return WAVERR_BADFORMAT;
    const std::vector<DeviceEntry> devices = Devices();
    const DeviceEntry* device = Device(devices, deviceId);
    if (!device) return MMSYSERR_BADDEVICEID;
    snd_pcm_t* pcm = nullptr;
    const int status = OpenPcm(*device, &pcm);
    if (status < 0) {
        const MMRESULT result = ResultOf(status);
        // A busy device answers a query from its profile. With no profile, or an unknown answer
        // such as more than kLearntChannels channels never asked, the query reports
        // MMSYSERR_ALLOCATED.
        if (query && result == MMSYSERR_ALLOCATED)
            if (const std::optional<DeviceProfile> profile = Profile(*device))
                if (const std::optional<bool> records = Answer(*profile, format->nChannels, format->nSamplesPerSec))
                    return *records ? MMSYSERR_NOERROR : WAVERR_BADFORMAT;
        SetLastError(status, "snd_pcm_open");
        return result;
    }
    // Learnt now, while nothing holds the device, for the queries made while it is held.
    Remember(pcm, *device, false);
    if (query) {
        snd_pcm_hw_params_t* any;
        snd_pcm_hw_params_alloca(&any);
        // The tested answer is remembered for queries made later while the device is held.
        const bool records = snd_pcm_hw_params_any(pcm, any) >= 0 &&
                             Records(pcm, any, format->nChannels, format->nSamplesPerSec);
        ClosePcm(pcm, *device);
        RememberAnswer(*device, format->nChannels, format->nSamplesPerSec, records);
        return records ? MMSYSERR_NOERROR : WAVERR_BADFORMAT;
    }
    // On failure, ClosePcm also releases the exclusive name.
    if (const MMRESULT configured = Configure(pcm, *format); configured != MMSYSERR_NOERROR) {
        ClosePcm(pcm, *device);
        return configured;
    }
    auto stream = std::make_unique<WaveInStream>();
    stream->pcm = pcm;
    stream->held = device->exclusive ? device->pcm : std::string();
    stream->format = *format;
    stream->paced = snd_pcm_type(pcm) == SND_PCM_TYPE_NULL;
    // Registered before the handle is returned, so IsOpen accepts it from then on.
    std::lock_guard guard(HandlesLock());
    Handles().insert(stream.get());
    *handle = stream.release();
    return MMSYSERR_NOERROR;
}

MMRESULT WaveInPrepareHeader(HWAVEIN handle, WAVEHDR* header) {
    ClearLastError();
    if (!IsOpen(handle)) return MMSYSERR_INVALHANDLE;
    if (!header || !header->lpData) return MMSYSERR_INVALPARAM;
    // Only sets the flag, without the stream lock; lpData must be non-null.
    header->dwFlags.fetch_or(WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

MMRESULT WaveInUnprepareHeader(HWAVEIN handle, WAVEHDR* header) {
    ClearLastError();
    if (!IsOpen(handle)) return MMSYSERR_INVALHANDLE;
    if (!header) return MMSYSERR_INVALPARAM;
    // Under the lock, because ReadLoop and ReturnQueue clear WHDR_INQUEUE only while holding it.
    std::lock_guard guard(handle->lock);
    if (header->dwFlags.load() & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    header->dwFlags.fetch_and(~WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

// Headers may be added before WaveInStart and are filled once it runs. dwBufferLength is not
// checked here, and a failed stream refuses new headers.
MMRESULT WaveInAddBuffer(HWAVEIN handle, WAVEHDR* header) {
    ClearLastError();
    if (!IsOpen(handle)) return MMSYSERR_INVALHANDLE;
    if (!header || !header->lpData) return MMSYSERR_INVALPARAM;
    std::lock_guard guard(handle->lock);
    const std::uint32_t flags = header->dwFlags.load();
    if (!(flags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    if (flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    if (handle->failed) {
        SetLastError(handle->error, handle->errorSource);
        return MMSYSERR_NODRIVER;
    }
    // Each queuing starts the header empty and clears the previous WHDR_DONE.
    header->dwBytesRecorded = 0;
    header->dwFlags.store((flags & ~WHDR_DONE) | WHDR_INQUEUE);
    handle->queue.push_back(header);
    return MMSYSERR_NOERROR;
}

MMRESULT WaveInStart(HWAVEIN handle) {
    ClearLastError();
    if (!IsOpen(handle)) return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard guard(handle->lock);
        if (handle->failed) {
            SetLastError(handle->error, handle->errorSource);
            return MMSYSERR_NODRIVER;
        }
    }
    // A joinable reader means recording is already underway, so a second start is a no-op.
    if (handle->reader.joinable()) return MMSYSERR_NOERROR;  // already recording
    try {
        handle->reader = std::thread(ReadLoop, handle);
    } catch (const std::system_error& error) {
        // Thread creation failure is reported as MMSYSERR_NOMEM, with the error code from the
        // exception.
        SetLastError(error.code().value(), "pthread_create");
        return MMSYSERR_NOMEM;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT WaveInReset(HWAVEIN handle) {
    ClearLastError();
    if (!IsOpen(handle)) return MMSYSERR_INVALHANDLE;
    // The reader is stopped before the drop and the prepare. The drop discards captured frames,
    // and the prepare readies the PCM for the next WaveInStart; neither result is checked.
    StopReader(*handle);
    snd_pcm_drop(handle->pcm);
    snd_pcm_prepare(handle->pcm);
    std::lock_guard guard(handle->lock);
    ReturnQueue(*handle);
    return MMSYSERR_NOERROR;
}

MMRESULT WaveInClose(HWAVEIN handle) {
    ClearLastError();
    {
        // Removed from Handles() first, so any later call with this handle is refused as invalid.
        std::lock_guard guard(HandlesLock());
        if (!handle || !Handles().erase(handle)) return MMSYSERR_INVALHANDLE;
    }
    StopReader(*handle);
    {
        std::lock_guard guard(handle->lock);
        ReturnQueue(*handle);
    }
    // Closing with `held` frees an exclusive name for the next open.
    ClosePcm(handle->pcm, handle->held);
    delete handle;
    return MMSYSERR_NOERROR;
}

std::string WaveInGetErrorText(MMRESULT result) {
    switch (result) {
        case MMSYSERR_NOERROR: return "The command completed successfully.";
        case MMSYSERR_ERROR: return "An unspecified error occurred in the sound device.";
        case MMSYSERR_BADDEVICEID: return "The specified sound device does not exist.";
        // Busy and out-of-memory texts come from strerror, not from this table.
        case MMSYSERR_ALLOCATED: return std::strerror(EBUSY);
        case MMSYSERR_INVALHANDLE: return "The specified sound device handle is invalid.";
        case MMSYSERR_NODRIVER: return "The sound device cannot be reached.";
        case MMSYSERR_NOMEM: return std::strerror(ENOMEM);
        case MMSYSERR_INVALPARAM: return "An invalid parameter was passed to the sound device.";
        case WAVERR_BADFORMAT: return "The sound device cannot record in this format.";
        case WAVERR_STILLPLAYING: return "The buffer is still in the sound device's queue.";
        case WAVERR_UNPREPARED: return "The buffer is not prepared.";
        default: return {};
    }
}

// Copies the source into the returned string.
WaveInError WaveInGetLastError() { return {lastError.code, lastError.source}; }
