// Spooler's reduced converter-selection dialog: no analysis mode, no help,
// and the "Set as Default" box has no effect.
#pragma once

namespace spooler {

class frmMain;

// Shows the dialog modally over window; a converter chosen there becomes
// Driver, is described in ADCProperties and shown in window.
void SelectADC(frmMain& window);

}  // namespace spooler
