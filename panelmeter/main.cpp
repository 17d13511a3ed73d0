// Panelmeter: the panel voltmeter, two channels on seven-segment read-outs.
#include "frmMain.h"
#include "mADC.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    panelmeter::frmMain* window = panelmeter::Main(QCoreApplication::applicationDirPath());
    const int result = app.exec();
    delete window;
    return result;
}
