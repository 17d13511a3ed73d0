// Spooler's program state and start-up: the current driver, the converter's
// description as the window edits it, the rate table, and the routine that
// prepares the writer and binds the converter manager.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class IADC;

namespace spooler {

class frmMain;

inline const QString AppTitle = QStringLiteral("Spooler");
inline constexpr int VersionMajor = 2;
inline constexpr int VersionMinor = 1;

// The current converter as the window shows and edits it; titles and ranges
// reach the driver only when a recording starts.
struct ADCPropertiesRec {
    QString ADCName;
    float RateMax = 0;
    QStringList Ranges;
    std::int16_t ChannelsCount = 0;
    QStringList ChannelName;
    std::vector<std::int16_t> ChannelRange;
};

// The current driver; null until a converter is chosen. Replaced through
// SetDriver, which releases the previous one.
extern IADC* Driver;
extern ADCPropertiesRec ADCProperties;
extern std::int32_t RateTable[19];
extern bool Recording;

void SetDriver(IADC* driver);
// Fills ADCProperties from Driver.
void ReadADCProperties();
void BuildRateTable();

// The start routine: writer templates, rate table, converter manager (from
// programFolder), then the main window, shown. The caller runs the loop.
frmMain* StartSpooler(const QString& programFolder);

// Texts of a driver; empty when the call fails.
QString NameOf(IADC* driver);
QString LastErrorOf(IADC* driver);
QString ChannelNameOf(IADC* driver, std::int16_t index);
QStringList RangesOf(IADC* driver);

}  // namespace spooler
