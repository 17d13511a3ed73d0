/*
 * Keeps a recording's ring and its counters. Column 0 of the ring holds the channel list, and
 * frames fill columns 1..RingFrames. Written and Taken are ever-growing totals: their difference
 * is the number of frames waiting, and a total modulo RingFrames, plus 1, gives a column. One
 * producer checks RingHasRoom, fills FrameSlot and calls PublishFrame. A consumer takes the oldest
 * frames with TakeInputData or CopyDataOut, which advance Taken and wake a producer waiting on
 * Signal.
 */
#include "mTypes3.h"

#include "cRegistry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

// The column of the next frame to take. With RingFrames 4 and Taken 6 it is 6 % 4 + 1 = 3; it is 1
// when there is no ring.
std::int32_t ReadPos(const InputState& s) {
    if (s.RingFrames <= 0) return 1;
    return std::int32_t(s.Taken.load(std::memory_order_acquire) % std::uint64_t(s.RingFrames)) + 1;
}

// The column of the last frame written, or 0 before any. With Written 5 and RingFrames 4 it is
// column 1.
std::int32_t WritePos(const InputState& s) {
    const std::uint64_t written = s.Written.load(std::memory_order_acquire);
    if (s.RingFrames <= 0 || written == 0) return 0;
    return std::int32_t((written - 1) % std::uint64_t(s.RingFrames)) + 1;
}

bool IsEmpty(const InputState& s) {
    return s.Written.load(std::memory_order_acquire) == s.Taken.load(std::memory_order_acquire);
}

// With reduce, InputSize is divided by the largest power of two not above ListCount. For ListCount
// 3 the loop stops at k = 1, so InputSize 1000 gives 500 frames and 1500 samples. During a
// recording nothing changes: SizesDeferred is set and the old frame count is returned.
std::int32_t ComputeBufferSizes(InputState& s, bool reduce) {
    // The running recording's ring keeps its shape; the sizes follow once it has ended.
    if (s.Busy.load(std::memory_order_acquire)) {
        s.SizesDeferred = true;
        return s.InputSizeKadrs;
    }
    s.SizesDeferred = false;
    if (reduce && s.ListCount > 0) {
        int k = 0;
        while ((2 << k) <= s.ListCount) ++k;
        // Under the default rounding mode halves go to the even value, so 1001 / 2 gives 500.
        s.InputSizeKadrs = std::int32_t(std::nearbyint(double(s.InputSize) / double(1 << k)));
        s.InputSizeData = std::int32_t(std::int64_t(s.ListCount) * s.InputSizeKadrs);
    } else {
        s.InputSizeKadrs = s.InputSize;
        s.InputSizeData = s.InputSize;
    }
    return s.InputSizeKadrs;
}

namespace {

std::int32_t RingChannelCount(const InputState& s) { return std::max<std::int32_t>(s.ListCount, 0); }
// A ring needs a frame to hold; a size of 0 would wait forever.
std::int32_t RingFrameCount(const InputState& s) { return std::max<std::int32_t>(s.InputSizeKadrs, 1); }

}  // namespace

QString RingSizeError(const InputState& s) {
    const std::int64_t frames = RingFrameCount(s);
    // This counts the extra header column, computed in 64 bits: 8 channels of 1000 frames take 8 ×
    // 1001 × 2 = 16016 bytes.
    const std::int64_t bytes = std::int64_t(RingChannelCount(s)) * (frames + 1) * std::int64_t(sizeof(std::int16_t));
    if (frames <= MaxRingFrames && bytes <= MaxRingBytes) return {};
    return QStringLiteral("Buffer size too large: %1 frames of %2 channels (at most %3 frames and %4 MB)!")
        .arg(frames)
        .arg(RingChannelCount(s))
        .arg(MaxRingFrames)
        .arg(MaxRingBytes >> 20);
}

// The new ring is built in a local vector, so a size error or bad_alloc leaves the old ring and
// its counters untouched. On success the counters restart, with the next column at 1 after the
// header.
bool AllocateRingBuffer(InputState& s) {
    if (!RingSizeError(s).isEmpty()) return false;
    const std::int32_t channels = RingChannelCount(s);
    const std::int32_t frames = RingFrameCount(s);
    std::vector<std::int16_t> ring;
    try {
        ring.assign(std::size_t(channels) * (std::size_t(frames) + 1), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // If ChannelList is shorter than ListCount, the remaining header entries stay 0.
    for (std::int32_t k = 0; k < channels && std::size_t(k) < s.ChannelList.size(); ++k)
        ring[std::size_t(k)] = s.ChannelList[std::size_t(k)];
    s.Ring = std::move(ring);
    s.RingChannels = channels;
    s.RingFrames = frames;
    s.Written.store(0, std::memory_order_relaxed);
    s.Taken.store(0, std::memory_order_relaxed);
    s.TakenSeen = 0;
    s.NextColumn = 1;
    s.Waiting.store(0, std::memory_order_relaxed);
    return true;
}

std::int32_t CountWaitingFrames(InputState& s) {
    const std::uint64_t written = s.Written.load(std::memory_order_acquire);
    const std::uint64_t taken = s.Taken.load(std::memory_order_acquire);
    const auto n = std::int32_t(written - taken);
    s.Waiting.store(n, std::memory_order_relaxed);
    return n;
}

// TakenSeen is the producer's cached Taken, so most calls read no shared total. With RingFrames 4,
// Written 7 and TakenSeen 3 the ring looks full; if Taken has reached 5, 2 < 4 means there is
// room.
bool RingHasRoom(InputState& s) {
    const std::uint64_t written = s.Written.load(std::memory_order_relaxed);
    // The consumer's line is read only when the last look says the ring is full.
    if (written - s.TakenSeen < std::uint64_t(s.RingFrames)) return true;
    // Either this load sees the consumer's new Taken, or the consumer's seq_cst load of
    // ProducerWaiting sees the producer's flag and notifies, so a wait cannot miss both.
    s.TakenSeen = s.Taken.load(std::memory_order_seq_cst);  // pairs with WakeProducer's flag check
    return written - s.TakenSeen < std::uint64_t(s.RingFrames);
}

std::int16_t* FrameSlot(InputState& s) { return s.Ring.data() + std::size_t(s.NextColumn) * std::size_t(s.RingChannels); }

// The release store makes the frame's samples visible to a consumer that acquire-loads Written.
// The column wraps from RingFrames back to 1, never 0.
void PublishFrame(InputState& s) {
    // Written has one writer: a plain store publishes the frame.
    const std::uint64_t written = s.Written.load(std::memory_order_relaxed) + 1;
    s.Written.store(written, std::memory_order_release);
    if (++s.NextColumn > s.RingFrames) s.NextColumn = 1;
}

namespace {

// Copies n frames, oldest first, from the ring into dest; at most two block copies.
void CopyFrames(const InputState& s, std::uint64_t taken, std::int32_t n, std::int16_t* dest) {
    const std::size_t width = std::size_t(s.RingChannels);
    // With RingFrames 4, taken 6 and n 3, columns 3 and 4 are copied first, then one frame from
    // column 1.
    const std::int32_t first = std::int32_t(taken % std::uint64_t(s.RingFrames)) + 1;
    const std::int32_t run = std::min(n, s.RingFrames - first + 1);
    std::memcpy(dest, s.Ring.data() + std::size_t(first) * width, std::size_t(run) * width * sizeof(std::int16_t));
    if (n > run)
        std::memcpy(dest + std::size_t(run) * width, s.Ring.data() + width,
                    std::size_t(n - run) * width * sizeof(std::int16_t));
}

// Hands the frames back to the producer. A producer that drops frames of its
// own may have moved Taken further meanwhile; the larger total wins.
void CommitTaken(InputState& s, std::uint64_t from, std::int32_t n) {
    // If Taken already reaches wanted, the loop ends without lowering it. compare_exchange_weak
    // may fail spuriously, hence the loop.
    std::uint64_t expected = from;
    const std::uint64_t wanted = from + std::uint64_t(n);
    while (expected < wanted &&
           !s.Taken.compare_exchange_weak(expected, wanted, std::memory_order_seq_cst, std::memory_order_acquire)) {
    }
    WakeProducer(s);
}

}  // namespace

// Returns channels × (n + 1) samples: the header column, then all n waiting frames, oldest first,
// which are all taken. Two channels with 3 waiting give 2 × 4. With no ring, only the channel list
// is returned. When SafeArrayCreate fails, the result is null and nothing is taken.
SAFEARRAY* TakeInputData(InputState& s) {
    const bool allocated = s.RingFrames > 0;
    const std::int32_t channels = allocated ? s.RingChannels : std::max<std::int32_t>(s.ListCount, 0);
    const std::uint64_t taken = s.Taken.load(std::memory_order_acquire);
    const std::int32_t n = allocated ? std::int32_t(s.Written.load(std::memory_order_acquire) - taken) : 0;
    const SAFEARRAYBOUND bounds[2] = {{ULONG(channels), 0}, {ULONG(n) + 1, 0}};
    SAFEARRAY* array = SafeArrayCreate(VT_I2, 2, bounds);
    if (!array) return nullptr;
    auto* data = static_cast<std::int16_t*>(array->pvData);
    if (allocated) {
        if (channels) std::memcpy(data, s.Ring.data(), std::size_t(channels) * sizeof(std::int16_t));
    } else {
        for (std::int32_t k = 0; k < channels && std::size_t(k) < s.ChannelList.size(); ++k)
            data[k] = s.ChannelList[std::size_t(k)];
    }
    if (n > 0) {
        if (channels) CopyFrames(s, taken, n, data + channels);
        CommitTaken(s, taken, n);
        s.Waiting.store(0, std::memory_order_relaxed);
    }
    return array;
}

// Copies only whole frames that fit into dataSize samples, up to the number waiting. With width 3,
// dataSize 10 and 5 waiting, 3 frames are copied; dataSize becomes 9 and inputCountData 2. A null
// data or a zero count copies nothing and sets dataSize to 0. There is no list, false leaves every
// argument unchanged.
bool CopyDataOut(InputState& s, std::int16_t* data, std::int32_t& dataSize, std::int32_t& inputCountData,
                 std::int32_t* copied) {
    if (s.ListCount <= 0) return false;
    // Frames in the ring are as wide as the list of the recording that wrote them.
    const bool allocated = s.RingFrames > 0;
    const std::int32_t width = allocated ? s.RingChannels : s.ListCount;
    const std::uint64_t taken = s.Taken.load(std::memory_order_acquire);
    const std::int32_t waiting = allocated ? std::int32_t(s.Written.load(std::memory_order_acquire) - taken) : 0;
    std::int32_t m = width > 0 ? std::max<std::int32_t>(dataSize, 0) / width : 0;
    if (m > waiting) m = waiting;
    if (m > 0 && data) {
        CopyFrames(s, taken, m, data);
        CommitTaken(s, taken, m);
    } else {
        m = 0;
    }
    dataSize = std::int32_t(std::int64_t(width) * m);
    inputCountData = CountWaitingFrames(s);
    if (copied) *copied = m;
    return true;
}

// Without always, a notify is sent only when the producer has flagged that it waits.
void WakeProducer(InputState& s, bool always) {
    if (!always && !s.ProducerWaiting.load(std::memory_order_seq_cst)) return;
    { std::lock_guard<std::mutex> guard(s.SignalLock); }
    s.Signal.notify_all();
}

// group carries its own leading backslash. The default value is written only when it is missing or
// differs from name, and the key path is returned either way.
QString RegisterDriverKey(cRegistry& settings, const QString& group, const QString& name) {
    const QString key = "Software\\Tesk\\ADC" + group + "\\" + name;
    QString stored;
    settings.GetStringValue(HKEY_CURRENT_USER, key, "", stored);
    if (stored != name) {
        settings.CreateKey(HKEY_CURRENT_USER, key);
        settings.SetStringValue(HKEY_CURRENT_USER, key, "", name);
    }
    return key;
}
