// Panelmeter's converter binding: the current driver and its description,
// and the start-up procedure.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

class IADC;

namespace panelmeter {

class frmMain;

inline const QString AppTitle = QStringLiteral("Panelmeter");

struct ADCPropertiesRec {
    QString ADCName;
    std::uint8_t Bits = 0;
    QStringList Ranges;
    std::int16_t ChannelsCount = 0;
};

// The current driver; null until a converter is chosen.
extern IADC* Driver;
extern ADCPropertiesRec ADCProperties;

void SetDriver(IADC* driver);
void ReadADCProperties();

// Start-up: display state, converter manager (from programFolder), the main
// window, shown. The caller runs the event loop.
frmMain* Main(const QString& programFolder);

}  // namespace panelmeter
