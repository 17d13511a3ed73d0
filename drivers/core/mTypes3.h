// The acquisition record of a driver (record list, rate, buffer sizes, ring,
// Busy) and the ring's procedures: sizing, allocation, counting and the
// hand-over to the caller (InputData, GetData).
//
// The ring is single-producer/single-consumer. Instead of positions and an
// Empty flag written by both sides, it keeps two running totals: frames
// Written (producer only) and frames Taken (consumer), published with
// release/acquire ordering; ReadPos, WritePos and Empty follow from them.
#pragma once

#include "SafeArray.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

class cRegistry;

// Largest ring a start may allocate. The biggest rings in real use hold 2^17
// frames (Sound at 96000 frames/s, the DSP boards) of at most 32 channels,
// 8 MiB; the limits leave eight times that room. Beyond them a start fails
// at once instead of blocking while gigabytes are zero-filled.
inline constexpr std::int32_t MaxRingFrames = 1 << 20;
inline constexpr std::int64_t MaxRingBytes = std::int64_t(64) << 20;

struct InputState {
    std::int16_t ListCount = 0;
    std::vector<std::int16_t> ChannelList;
    float RateMax = 0;
    float Rate = 0;
    std::int32_t InputSize = 0;
    std::int32_t InputSizeData = 0;
    std::int32_t InputSizeKadrs = 0;
    // A size computation asked for while Busy, still to be made once the recording has ended.
    bool SizesDeferred = false;
    std::atomic<bool> Busy{false};

    // The ring as the last start allocated it: RingChannels x (RingFrames + 1)
    // samples, frame columns contiguous, column 0 = the recorded list. It keeps
    // its shape until the next start, whatever the list setters do meanwhile.
    std::vector<std::int16_t> Ring;
    std::int32_t RingChannels = 0;
    std::int32_t RingFrames = 0;
    // Each side's counters on a cache line of their own, so that a frame does
    // not move the other side's line.
    alignas(64) std::atomic<std::uint64_t> Written{0};
    std::atomic<std::int32_t> Waiting{0};  // frames waiting as last counted (CountWaitingFrames)
    std::uint64_t TakenSeen = 0;           // producer's last look at Taken
    std::int32_t NextColumn = 1;           // producer's next ring column
    std::atomic<bool> ProducerWaiting{false};
    alignas(64) std::atomic<std::uint64_t> Taken{0};

    // Wakes a producer that waits for its next frame, for room, or to stop.
    alignas(64) std::mutex SignalLock;
    std::condition_variable Signal;
};

// Ring positions (1 .. RingFrames) as the driver interfaces describe them.
std::int32_t ReadPos(const InputState& s);
std::int32_t WritePos(const InputState& s);  // 0 before the first frame
bool IsEmpty(const InputState& s);

// Sets InputSizeKadrs and InputSizeData from InputSize and returns
// InputSizeKadrs. While Busy the sizes of the running recording stay and
// SizesDeferred is set; the skeleton computes them when the recording ends.
std::int32_t ComputeBufferSizes(InputState& s, bool reduce);
// Empty when a ring for the current list and InputSizeKadrs keeps within the
// limits above, else the reason (a LastError text).
QString RingSizeError(const InputState& s);
// A new zero-filled ring for the current list and InputSizeKadrs (at least
// one frame); false when it exceeds the limits or the memory cannot be had.
bool AllocateRingBuffer(InputState& s);
// Counts the frames waiting now (and keeps the count in Waiting).
std::int32_t CountWaitingFrames(InputState& s);

// Producer side. RingHasRoom first; then fill FrameSlot (RingChannels
// samples in list order) and PublishFrame.
bool RingHasRoom(InputState& s);
std::int16_t* FrameSlot(InputState& s);
void PublishFrame(InputState& s);
// Consumer side: the waiting frames as a new (0..RingChannels-1, 0..n) array
// whose column 0 holds the channel numbers; the ring is empty afterwards.
SAFEARRAY* TakeInputData(InputState& s);
// Copies up to dataSize / ListCount whole frames to data; false (nothing
// changed) when the record list is empty.
bool CopyDataOut(InputState& s, std::int16_t* data, std::int32_t& dataSize, std::int32_t& inputCountData,
                 std::int32_t* copied);
// Wakes the producer: after frames were taken (only when it waits: it sets
// ProducerWaiting before it looks at Taken again), or always (Busy cleared).
void WakeProducer(InputState& s, bool always = false);

// The driver's settings key below HKEY_CURRENT_USER: "Software\Tesk\ADC" +
// group + "\" + name, created with name as its default value when the
// stored default value differs.
QString RegisterDriverKey(cRegistry& settings, const QString& group, const QString& name);
