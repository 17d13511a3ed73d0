// Sound's device module: the capture device, its probe and rates, single
// readings from a small snapshot capture, the settings, and the recording
// engine, whose device fills equal slices that a polling thread moves into
// the ring (dropping the oldest slice when the caller falls behind).
#pragma once

#include "DriverState.h"
#include "WaveIn.h"

#include <QString>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QTimer;

// Rates the probe and the dialog try, frames per second.
inline constexpr std::array<std::int32_t, 10> Rates = {8000,  11025, 16000, 22050, 32000,
                                                       44100, 48000, 64000, 88200, 96000};

struct SoundDevice {
    SoundDevice();
    // Ends a recording still running (its poller) and closes the device.
    ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    DriverState Driver;
    std::int32_t DeviceID = 0;  // -1 after a failed probe
    // The open capture, shared by the recording and the single readings.
    HWAVEIN WaveInHandle = nullptr;
    WAVEINCAPS Caps;

    // Single readings: Snapshot holds the 8 frames (ChannelsCount samples
    // each) of the capture last completed; the device fills SnapshotBuffer.
    std::vector<std::int16_t> Snapshot;
    std::vector<std::int16_t> SnapshotBuffer;
    WAVEHDR SnapshotHeader;
    std::int32_t SnapshotIndex = 0;
    std::int32_t LastReadTick = 0;
    std::unique_ptr<QTimer> CloseTimer;  // closes the snapshot capture 100 ms after the last reading

    // Recording: HeaderCount slices of SliceFrames frames, each with its own
    // buffer, which the poller copies into the ring as the device completes it.
    std::int32_t HeaderCount = 0;
    std::int32_t SliceFrames = 0;
    std::vector<std::int16_t> SliceBuffers;
    std::unique_ptr<WAVEHDR[]> Headers;
    std::int32_t PreparedHeaders = 0;
    std::int32_t SliceIndex = 0;
    std::thread Poller;
    std::mutex PollLock;
    std::condition_variable PollWake;
    // Held while the ring's totals change and while frames are copied out of
    // it, so a dropped slice never reaches the caller half overwritten.
    std::mutex RingLock;
};

SoundDevice& SoundState();

// Number of capture devices.
std::int32_t DeviceCount(SoundDevice& d);
// Name of device id; the empty text with LastError when it cannot be read.
QString DeviceName(SoundDevice& d, std::int32_t id);
// Whether device id records 16-bit PCM of `channels` at `rate`; with open, also opens it into WaveInHandle.
MMRESULT QueryFormat(SoundDevice& d, std::int32_t id, std::int32_t channels, std::int64_t rate, bool open);
// The rate the device takes for a request: the request itself, its doublings
// below the lowest table rate, or the first table rate not below it. A rate
// that rounds to 0 or less has none; rate is changed only on success.
MMRESULT NearestRate(SoundDevice& d, float& rate, std::int32_t channels, bool open);
MMRESULT NearestRateOf(float& rate, const std::function<MMRESULT(std::int64_t rate)>& query);

void InitChannelTable(SoundDevice& d);
// Reads the device's capabilities: channels, names, RateMax; record list = all channels.
bool OpenDevice(SoundDevice& d);
bool TestDevice(SoundDevice& d);
void LoadDeviceSettings(SoundDevice& d);
void SaveDeviceSettings(SoundDevice& d);

// Column of Snapshot for the next single reading; -1 while recording or when the device cannot be opened.
std::int32_t CaptureSnapshot(SoundDevice& d);
void SnapshotCloseTimerProc(SoundDevice& d);
std::int16_t ReadChannel(SoundDevice& d, std::int16_t index);
std::vector<std::int16_t> ReadFrame(SoundDevice& d);

// Slice length and count for a recording: about 0.05 s per slice (at least
// 64 frames to start from), slices doubled from 2 towards one second of ring,
// at most 64 and at most about InputSize frames.
struct SliceLayout {
    std::int32_t SliceFrames;
    std::int32_t HeaderCount;
};
SliceLayout SliceSizes(std::int32_t inputSize, double rate);

bool StartAcquisition(SoundDevice& d);
// Ends the poller and closes the device (recording or snapshot capture).
void StopAcquisition(SoundDevice& d);
void PollWaveBuffers(SoundDevice& d);
// Moves one completed slice (SliceFrames frames) into the ring; drops the
// oldest waiting slice when the caller has fallen HeaderCount - 1 slices behind.
void PublishSlice(SoundDevice& d, const std::int16_t* samples);
// A failed status becomes LastError, naming the operation and the OS error behind it, if any.
bool CheckWaveResult(SoundDevice& d, MMRESULT status, const QString& operation);
QString WaveErrorText(MMRESULT status);
// Waits (at most 3000 ms) until the flags hold mask, or are exactly prepared or 0.
void WaitHeaderFlags(const WAVEHDR& header, std::uint32_t mask);
