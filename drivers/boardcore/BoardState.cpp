#include "BoardState.h"

#include "Formats.h"

#include <cerrno>

void BoardState::SetChannelsCount(std::int16_t count) {
    ChannelsCount = count;
    ChannelEnabled.assign(std::size_t(count), false);
    ChannelRange.assign(std::size_t(count), 0);
    while (ChannelTitles.size() < count) ChannelTitles.append(QString());
    while (ChannelTitles.size() > count) ChannelTitles.removeLast();
}

void BuildRecordList(BoardState& s) {
    s.Input.ChannelList.clear();
    for (std::int16_t c = 0; c < s.ChannelsCount; ++c)
        if (s.ChannelEnabled[std::size_t(c)]) s.Input.ChannelList.push_back(c);
    s.Input.ListCount = std::int16_t(s.Input.ChannelList.size());
}

bool CreateRing(BoardState& s) {
    const std::int32_t frames = s.Input.InputSize;
    const std::int64_t bytes = (std::int64_t(frames) + 1) * s.Input.ListCount * std::int64_t(sizeof(std::int16_t));
    if (frames < 1) {
        s.LastError = QStringLiteral("Buffer size must be at least 1 frame!");
        return false;
    }
    if (frames > MaxRingFrames || bytes > MaxRingBytes) {
        s.LastError = QStringLiteral("Buffer size too large: at most %1 frames and %2 MB!")
                          .arg(MaxRingFrames)
                          .arg(MaxRingBytes >> 20);
        return false;
    }
    ComputeBufferSizes(s.Input, false);
    if (!AllocateRingBuffer(s.Input)) {
        s.LastError = SystemErrorText(ENOMEM);
        return false;
    }
    return true;
}
