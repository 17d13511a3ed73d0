/*
 * Helpers that device modules call on a BoardState: sizing the channel tables, channel titles kept
 * under DriverKey, the list of channels to record, the start checks and the creation of the ring
 * buffer. BuildRecordList must run before CheckStart, which tests ListCount.
 */
#include "BoardState.h"

#include "Formats.h"

#include <cerrno>


void BoardState::SetChannelsCount(std::int16_t count) {
    ChannelsCount = count;
    // Enabled flags and ranges are reset to off and 0. Titles keep their existing entries and are
    // padded with empty ones or trimmed; for example, going from 8 to 4 channels keeps the first 4
    // titles.
    ChannelEnabled.assign(std::size_t(count), false);
    ChannelRange.assign(std::size_t(count), 0);
    while (ChannelTitles.size() < count) ChannelTitles.append(QString());
    while (ChannelTitles.size() > count) ChannelTitles.removeLast();
}

void LoadChannelTitles(BoardState& s) {
    // Only the first 16 titles are loaded, from values "Ch0" to "Ch15". A missing or empty value
    // gives "Input1", "Input2" and so on, and channels past 16 keep their current title.
    for (int i = 0; i < 16 && i < s.ChannelTitles.size(); ++i) {
        QString title;
        s.Settings.GetStringValue(HKEY_CURRENT_USER, s.DriverKey, QStringLiteral("Ch%1").arg(i), title);
        s.ChannelTitles[i] = title.isEmpty() ? QStringLiteral("Input%1").arg(i + 1) : title;
    }
}

void StoreChannelTitle(BoardState& s, int i, const QString& text) {
    // An index outside the table is ignored and nothing is written.
    if (i < 0 || i >= s.ChannelTitles.size()) return;
    s.ChannelTitles[i] = text;
    s.Settings.SetStringValue(HKEY_CURRENT_USER, s.DriverKey, QStringLiteral("Ch%1").arg(i), text);
}

void BuildRecordList(BoardState& s) {
    s.Input.ChannelList.clear();
    // For example, enabled channels 0, 2 and 5 give the list {0, 2, 5} with ListCount 3.
    for (std::int16_t c = 0; c < s.ChannelsCount; ++c)
        if (s.ChannelEnabled[std::size_t(c)]) s.Input.ChannelList.push_back(c);
    s.Input.ListCount = std::int16_t(s.Input.ChannelList.size());
}

bool CheckStart(BoardState& s, double load, bool rateMaxCheck) {
    const float rate = s.Input.Rate;
    QString error;
    // The first failing check sets the message. A NaN rate fails !(rate > 0). The load is always
    // compared with RateMax, while the rate itself is compared only when rateMaxCheck is set.
    if (!(rate > 0))
        error = QStringLiteral("No Sampling Rate selected!");
    else if (s.Input.ListCount < 1)
        error = QStringLiteral("No one channel selected!");
    else if (rateMaxCheck && rate > s.Input.RateMax)
        error = QStringLiteral("Reduce Sampling Rate!");
    else if (load > double(s.Input.RateMax))
        error = QStringLiteral("Reduce numbers of Channels or Sampling Rate!");
    if (error.isEmpty()) return true;
    s.LastError = error;
    // Busy is cleared on failure, as the StartAcquisition hook requires.
    s.Input.Busy.store(false, std::memory_order_release);
    return false;
}

bool CreateRing(BoardState& s) {
    // The size is checked before any sizing, because ComputeBufferSizes and RingSizeError work
    // from InputSize.
    if (s.Input.InputSize < 1) {
        s.LastError = QStringLiteral("Buffer size must be at least 1 frame!");
        return false;
    }
    // The system drivers' limits hold here too.
    ComputeBufferSizes(s.Input, false);
    const QString tooLarge = RingSizeError(s.Input);
    if (!tooLarge.isEmpty()) {
        s.LastError = tooLarge;
        return false;
    }
    if (!AllocateRingBuffer(s.Input)) {
        s.LastError = SystemErrorText(ENOMEM);
        return false;
    }
    return true;
}
