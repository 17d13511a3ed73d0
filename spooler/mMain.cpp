/*
 * Holds the spooler's shared state: the current driver, its properties, the rate choices and the
 * Recording flag. The ...Of helpers read a text or a list from the driver and return an empty
 * result when there is no driver or the call fails. ReadADCProperties refills the properties from
 * the driver, and StartSpooler prepares the file writer, the rate table and the driver selector
 * before showing the window.
 */
#include "mMain.h"

#include "CompanionSelection.h"
#include "CreateSelector.h"
#include "IADC.h"
#include "frmMain.h"
#include "mFile.h"

#include <QApplication>

namespace spooler {

IADC* Driver = nullptr;
ADCPropertiesRec ADCProperties;
std::int32_t RateTable[19] = {};
bool Recording = false;

QString NameOf(IADC* driver) {
    BSTR name = nullptr;
    if (!driver || FAILED(driver->get_ADCName(&name))) return {};
    return TakeText(name);
}

QString LastErrorOf(IADC* driver) {
    BSTR text = nullptr;
    if (!driver || FAILED(driver->get_LastError(&text))) return {};
    return TakeText(text);
}

QString ChannelNameOf(IADC* driver, std::int16_t index) {
    BSTR name = nullptr;
    if (!driver || FAILED(driver->get_ChannelName(&index, &name))) return {};
    return TakeText(name);
}

QStringList RangesOf(IADC* driver) {
    SAFEARRAY* array = nullptr;
    if (!driver || FAILED(driver->get_Ranges(&array))) return {};
    return TakeStrings(array);
}

void SetDriver(IADC* driver) { ReplaceDriver(Driver, driver); }

void ReadADCProperties() {
    // Cleared first, so with no driver every field keeps its default. A negative channel count is
    // treated as 0, and ChannelRange is sized before the loop so that each range read lands in its
    // own slot.
    ADCProperties = ADCPropertiesRec{};
    if (!Driver) return;
    ADCProperties.ADCName = NameOf(Driver);
    Driver->get_RateMax(&ADCProperties.RateMax);
    Driver->get_ChannelsCount(&ADCProperties.ChannelsCount);
    ADCProperties.Ranges = RangesOf(Driver);
    const int count = std::max<int>(ADCProperties.ChannelsCount, 0);
    ADCProperties.ChannelRange.assign(count, 0);
    for (std::int16_t i = 0; i < count; ++i) {
        ADCProperties.ChannelName.append(ChannelNameOf(Driver, i));
        std::int16_t index = i;
        Driver->get_ChannelRange(&index, &ADCProperties.ChannelRange[i]);
    }
}

void BuildRateTable() {
    // Three steps per decade from 1000000 down: 1000000, 500000, 200000, 100000 and so on to 10,
    // 5, 2, then 1 in the last slot, 19 in all.
    double decade = 1000000;
    for (int i = 0; i <= 5; ++i, decade /= 10) {
        RateTable[3 * i] = std::int32_t(decade);
        RateTable[3 * i + 1] = std::int32_t(0.5 * decade);
        RateTable[3 * i + 2] = std::int32_t(0.2 * decade);
    }
    RateTable[18] = 1;
}

frmMain* StartSpooler(const QString& programFolder) {
    // The name, not a display name: the platform appends a display name to
    // every window title, and the titles already begin with the program's name.
    QApplication::setApplicationName(AppTitle);
    QApplication::setApplicationVersion(QStringLiteral("%1.%2").arg(VersionMajor).arg(VersionMinor));
    // The file writer and the rate table are ready before the window is built.
    InitRecordingFile();
    BuildRateTable();
    // A manager that cannot be had, or lists no driver, leaves Selector empty.
    CreateSelector(programFolder);
    auto* window = new frmMain;
    window->show();
    return window;
}

}  // namespace spooler
