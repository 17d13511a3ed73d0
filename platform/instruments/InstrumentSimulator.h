// An instrument at the far end of a serial line, as a protocol engine with
// its own clock: it gets the host's bytes and answers, and sends what its
// time produces when told that time has passed. No threads and no real
// time inside, so tests drive it step by step.
#pragma once

#include "PlatformApi.h"

#include <QByteArray>

#include <cstdint>

class QUILL_PLATFORM_API InstrumentSimulator {
public:
    virtual ~InstrumentSimulator();
    // Bytes from the host; the answer sent at once.
    virtual QByteArray HostBytes(const QByteArray& bytes) = 0;
    // ms milliseconds pass; what the instrument sends meanwhile.
    virtual QByteArray Advance(std::int64_t ms) = 0;
};
