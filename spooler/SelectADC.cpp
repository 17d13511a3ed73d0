#include "SelectADC.h"

#include "CompanionSelection.h"
#include "dlgADC.h"
#include "frmMain.h"
#include "mMain.h"

namespace spooler {

// Opens the shared converter-selection dialog over Spooler's window with a host whose first
// callback names the current converter. Its second callback installs the chosen driver, rereads
// its properties and refreshes the window.
void SelectADC(frmMain& window) {
    CompanionSelection host([] { return ADCProperties.ADCName; },
                            [&window](IADC* driver) {
                                SetDriver(driver);
                                ReadADCProperties();
                                window.UpdateADC();
                            });
    dlgADCOptions options;
    options.ProgramTitle = AppTitle;
    options.AnalysisButton = false;
    options.PressOnDoubleClick = true;
    dlgADC dialog(host, options, &window);
    dialog.exec();
}

}  // namespace spooler
