// The per-process device description of a driver built on the skeleton.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

struct DeviceInfo {
    std::int16_t BasePort = 0;
    bool Detected = false;
    QString ADCName;
    std::uint8_t Bits = 0;
    QStringList Ranges;
    std::vector<float> UnitScales;  // one per range: converter codes per unit
    std::int16_t ChannelsCount = 0;
    QStringList ChannelNames;
    std::vector<std::int16_t> ChannelRanges;
    QString LastError;
};
