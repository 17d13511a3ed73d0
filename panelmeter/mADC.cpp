#include "mADC.h"

#include "CompanionSelection.h"
#include "CreateSelector.h"
#include "IADC.h"
#include "frmMain.h"
#include "mDisplay.h"

#include <QApplication>

namespace panelmeter {

IADC* Driver = nullptr;
ADCPropertiesRec ADCProperties;

void SetDriver(IADC* driver) { ReplaceDriver(Driver, driver); }

void ReadADCProperties() {
    ADCProperties = ADCPropertiesRec{};
    if (!Driver) return;
    BSTR name = nullptr;
    if (SUCCEEDED(Driver->get_ADCName(&name))) ADCProperties.ADCName = TakeText(name);
    Driver->get_Bits(&ADCProperties.Bits);
    Driver->get_ChannelsCount(&ADCProperties.ChannelsCount);
    SAFEARRAY* ranges = nullptr;
    if (SUCCEEDED(Driver->get_Ranges(&ranges))) ADCProperties.Ranges = TakeStrings(ranges);
}

frmMain* Main(const QString& programFolder) {
    // The name, not a display name: the platform appends a display name to
    // every window title, and the titles already begin with the program's name.
    QApplication::setApplicationName(AppTitle);
    QApplication::setApplicationVersion(QStringLiteral("2.1"));
    InitDisplay();
    CreateSelector(programFolder);
    auto* window = new frmMain;
    window->show();
    return window;
}

}  // namespace panelmeter
