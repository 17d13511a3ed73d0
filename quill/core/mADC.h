// Quill's converter: the current driver, analysis mode, the description read
// from the driver, and the selection of another converter.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class IADC;

struct ADCChannelInfo {
    QString Name;
    float UnitScale = 0;  // converter codes per physical unit
};

struct ADCInfoRec {
    QString Name;
    std::int16_t BasePort = 0;
    std::uint8_t Bits = 0;
    float Rate = 0;  // rate of the current recording, set when it starts
    float RateMax = 0;
    QStringList Ranges;             // the driver's range names
    std::int32_t RangesLowerBound = 0;  // index of Ranges' first name
    std::int16_t ChannelCount = 0;
    std::vector<ADCChannelInfo> Channels;  // 0 .. ChannelCount - 1
};

// The current driver; null when no converter is chosen. Replaced only
// through SetDriver, which releases the previous one.
extern IADC* Driver;
// True while the program runs without a converter by the user's choice.
extern bool AnalysisMode;
extern ADCInfoRec ADCInfo;

void SetDriver(IADC* driver);

// Shows the converter-selection dialog; true when the caller must refresh
// (another converter, or analysis mode without one).
bool SelectADC();
// Reads the description of Driver into ADCInfo and brings the document's
// channel records and rate into line with it.
void ReadADCInfo();

// The converter manager's driver names and version ("Major.Minor.Revision");
// empty without a manager.
QStringList SelectorDevices();
QString SelectorVersion();

// Plain calls of the current driver; neutral values without one.
QString DriverADCName();
std::int16_t DriverChannelsCount();
QString DriverChannelName(std::int16_t index);
void DriverShowSetting();
