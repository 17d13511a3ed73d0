// Spooler: streams a recording from a converter into a recording file.
#include "frmMain.h"
#include "mMain.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    spooler::frmMain* window = spooler::StartSpooler(QCoreApplication::applicationDirPath());
    const int result = app.exec();
    delete window;
    return result;
}
