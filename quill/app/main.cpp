// Quill: the start-up runs before any window exists; the program then lives
// in the main window's event loop.
#include "Record.h"
#include "mMain.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    StartOptions options;
    options.CreateMainWindow = [] { return new Record; };
    if (!Main(options)) return 0;
    return app.exec();
}
