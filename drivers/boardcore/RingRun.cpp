/*
 * Checks room for a run of frames in the shared ring and writes the run one frame at a time.
 */
#include "RingRun.h"

#include <cstring>

bool RingHasRoomFor(InputState& s, std::int32_t k) {
    // A negative k never fits.
    return k >= 0 && std::int64_t(CountWaitingFrames(s)) + k <= s.RingFrames;
}

void WriteFrames(InputState& s, const std::int16_t* frames, std::int32_t k) {
    const std::size_t width = std::size_t(s.RingChannels);
    for (std::int32_t f = 0; f < k; ++f) {
        // Frame f starts f × RingChannels samples into the block.
        std::memcpy(FrameSlot(s), frames + std::size_t(f) * width, width * sizeof(std::int16_t));
        PublishFrame(s);
    }
}
