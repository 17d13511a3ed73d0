/*
 * Builds a modal, fixed-size settings dialog with no owner, raised and activated each time it is
 * shown.
 */
#include "cSetupDialog.h"

cSetupDialog::cSetupDialog(const QString& caption) : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setWindowTitle(caption);
    setModal(true);
}

void cSetupDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    raise();
    activateWindow();
}
