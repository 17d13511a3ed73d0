// Everything an IADC-only driver keeps per process (its DriverState): every
// object of the driver and its engine work on the one instance. The record
// list, rate, size, Busy and the ring live in the shared InputState.
#pragma once

#include "cRegistry.h"
#include "mTypes3.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <vector>

struct BoardState {
    QString ADCName;
    bool Detected = false;
    std::int16_t BasePort = 0;
    std::uint8_t Bits = 0;
    QStringList Ranges;
    std::int16_t ChannelsCount = 0;
    QStringList ChannelTitles;
    std::vector<bool> ChannelEnabled;
    std::vector<std::int16_t> ChannelRange;
    QString LastError;
    std::int32_t Mode = 0;
    // ListCount/ChannelList are the record list, built at every start.
    InputState Input;
    QString DriverKey;
    cRegistry Settings;
    // Live objects of the driver: the device closes at the last one's release.
    std::atomic<int> Objects{0};

    bool ValidIndex(std::int16_t Index) const { return Index >= 0 && Index < ChannelsCount; }
    bool Busy() const { return Input.Busy.load(std::memory_order_acquire); }
    // Sizes every per-channel table for count channels (flags off, range 0).
    void SetChannelsCount(std::int16_t count);
};

// The 16 channel titles from the string values "Ch0".."Ch15" of the driver
// key; a missing or empty one is "Input" & (i + 1).
void LoadChannelTitles(BoardState& s);
// Title i := text, written at once as the string value "Ch" & i.
void StoreChannelTitle(BoardState& s, int i, const QString& text);

// The record list: the enabled channels in ascending order.
void BuildRecordList(BoardState& s);
// The family's start checks in their order ("No Sampling Rate selected!",
// "No one channel selected!", with rateMaxCheck "Reduce Sampling Rate!",
// then "Reduce numbers of Channels or Sampling Rate!" when load, the
// conversions per second the board must make, exceeds RateMax). On a failure
// LastError is set, Busy cleared and false returned.
bool CheckStart(BoardState& s, double load, bool rateMaxCheck);
// A new ring of InputSize frames for the record list; false with LastError
// set (and nothing allocated) for a size below 1 or above the limits, or
// when the memory cannot be had.
bool CreateRing(BoardState& s);
