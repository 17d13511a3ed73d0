// Runs of frames into the shared ring, for engines that deliver a block of
// frames at once (a DMA half): room for a whole run, and the run written
// frame after frame, across the ring's end where it falls.
#pragma once

#include "mTypes3.h"

#include <cstdint>

// True when k more frames fit without overwriting unread ones.
bool RingHasRoomFor(InputState& s, std::int32_t k);
// Copies k frames of RingChannels samples each and publishes them in order.
void WriteFrames(InputState& s, const std::int16_t* frames, std::int32_t k);
