// Quill: the start-up runs before any window exists; the program then lives
// in the main window's event loop.
#include "DocFile.h"
#include "Record.h"
#include "dlgExport.h"
#include "frmSplash.h"
#include "mMain.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Saving a document as text goes through the export dialog, which the
    // core cannot reach by itself.
    SetTextExport(&dlgExport::SaveAll);
    StartOptions options;
    options.CreateMainWindow = [] { return new Record; };
    frmSplash::ShowAtStart(options);
    if (!Main(options)) return 0;
    return app.exec();
}
