// Sound capture through ALSA with the calls and results of a wave-input
// device: numbered capture devices, format queries, and queued buffers that
// the device fills in order and hands back with their done flag set.
#pragma once

#include "PlatformApi.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

using MMRESULT = std::uint32_t;
using HWAVEIN = struct WaveInStream*;

// Results.
inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
inline constexpr MMRESULT MMSYSERR_NODRIVER = 6;
inline constexpr MMRESULT MMSYSERR_NOMEM = 7;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr MMRESULT WAVERR_BADFORMAT = 32;
inline constexpr MMRESULT WAVERR_STILLPLAYING = 33;
inline constexpr MMRESULT WAVERR_UNPREPARED = 34;

inline constexpr std::uint16_t WAVE_FORMAT_PCM = 1;
// The device number that stands for the system's default device (the first).
inline constexpr std::uint32_t WAVE_MAPPER = 0xFFFFFFFFu;
// WaveInOpen flag: only ask whether the device records the format.
inline constexpr std::uint32_t WAVE_FORMAT_QUERY = 1;

// WAVEINCAPS.dwFormats bits of the 16-bit formats (11025, 22050, 44100 Hz).
inline constexpr std::uint32_t WAVE_FORMAT_1M16 = 0x0004;
inline constexpr std::uint32_t WAVE_FORMAT_1S16 = 0x0008;
inline constexpr std::uint32_t WAVE_FORMAT_2M16 = 0x0040;
inline constexpr std::uint32_t WAVE_FORMAT_2S16 = 0x0080;
inline constexpr std::uint32_t WAVE_FORMAT_4M16 = 0x0400;
inline constexpr std::uint32_t WAVE_FORMAT_4S16 = 0x0800;

// WAVEHDR.dwFlags bits.
inline constexpr std::uint32_t WHDR_DONE = 0x01;
inline constexpr std::uint32_t WHDR_PREPARED = 0x02;
inline constexpr std::uint32_t WHDR_INQUEUE = 0x10;

struct WAVEFORMATEX {
    std::uint16_t wFormatTag = WAVE_FORMAT_PCM;
    std::uint16_t nChannels = 1;
    std::uint32_t nSamplesPerSec = 0;
    std::uint32_t nAvgBytesPerSec = 0;
    std::uint16_t nBlockAlign = 0;
    std::uint16_t wBitsPerSample = 16;
};

struct WAVEINCAPS {
    std::uint16_t wMid = 0;            // manufacturer (USB vendor id where known)
    std::uint16_t wPid = 0;            // product (USB product id where known)
    std::uint32_t vDriverVersion = 0;  // major in the high byte, minor in the low byte
    std::string szPname;               // device name, UTF-8
    std::uint32_t dwFormats = 0;
    std::uint16_t wChannels = 0;
};

// One buffer of a recording. The device writes lpData, dwBytesRecorded and
// doneTime, then sets WHDR_DONE (release), so a reader that sees the flag
// (acquire) sees them.
struct WAVEHDR {
    char* lpData = nullptr;
    std::uint32_t dwBufferLength = 0;
    std::uint32_t dwBytesRecorded = 0;
    std::atomic<std::uint32_t> dwFlags{0};
    // When the device handed the buffer back (steady clock), however late
    // its owner looks.
    std::chrono::steady_clock::time_point doneTime;
};

// The capture devices of the system: every ALSA capture PCM of every sound
// card, opened through ALSA's format conversion. The environment variable
// QUILLMETER_SOUND_DEVICES, when set, replaces that list by its comma-separated
// ALSA PCM names ("null", "default", "" for none); a name written
// "exclusive:NAME" lets one handle at a time hold NAME, as a hardware capture
// device does (any other open fails busy).
QUILL_PLATFORM_API std::uint32_t WaveInGetNumDevs();
// A device that is busy (held by this process or another) is described by
// what was learnt when it was last opened; nothing learnt gives
// MMSYSERR_ALLOCATED. Re-reading the device list forgets devices that left it.
QUILL_PLATFORM_API MMRESULT WaveInGetDevCaps(std::uint32_t deviceId, WAVEINCAPS* caps);

// Opens device deviceId for recording format, or with WAVE_FORMAT_QUERY only
// answers whether it could (handle may then be null); a busy device answers a
// query as WaveInGetDevCaps does. Only 16-bit PCM is known.
QUILL_PLATFORM_API MMRESULT WaveInOpen(HWAVEIN* handle, std::uint32_t deviceId, const WAVEFORMATEX* format,
                                       std::uint32_t flags);
QUILL_PLATFORM_API MMRESULT WaveInPrepareHeader(HWAVEIN handle, WAVEHDR* header);
// WAVERR_STILLPLAYING while the header waits in the queue.
QUILL_PLATFORM_API MMRESULT WaveInUnprepareHeader(HWAVEIN handle, WAVEHDR* header);
// Queues a prepared header; the device fills queued headers in order.
QUILL_PLATFORM_API MMRESULT WaveInAddBuffer(HWAVEIN handle, WAVEHDR* header);
QUILL_PLATFORM_API MMRESULT WaveInStart(HWAVEIN handle);
// Stops recording and hands every queued header back marked done.
QUILL_PLATFORM_API MMRESULT WaveInReset(HWAVEIN handle);
// Resets and closes; the handle is invalid afterwards.
QUILL_PLATFORM_API MMRESULT WaveInClose(HWAVEIN handle);
// English text of a result; the empty text for an unknown code.
QUILL_PLATFORM_API std::string WaveInGetErrorText(MMRESULT result);

// The OS error number (errno) behind the calling thread's latest wave-input
// call and the system call that reported it; code 0 when that call failed
// without one or did not fail.
struct WaveInError {
    std::uint32_t code = 0;
    std::string source;
};
QUILL_PLATFORM_API WaveInError WaveInGetLastError();
