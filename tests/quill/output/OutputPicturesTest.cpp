// Pictures of the print dialog, the printer set-up and the notes window for
// a person to look at (clipped or hidden texts), saved beside the printed
// pages of the print tests.
#include "PrintFixture.h"

#include "DialogScript.h"
#include "cPrint.h"
#include "dlgNotePad.h"
#include "dlgPrint.h"
#include "dlgPrintSetup.h"
#include "mMain.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace printtest;

namespace {

QString Picture(const char* name) {
    const QString folder = QStringLiteral(QUILL_REVIEW_DIR);
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
}

TEST(OutputPicturesTest, WindowsForReview) {
    QLocale::setDefault(QLocale::c());
    AppTitle = QStringLiteral("Quillmeter");
    InitFormats(AppTitle);
    MakeDocument(2, 1000, 1000, [](int, std::int32_t) { return std::int16_t{0}; });
    Document.Blocks[0].Title = QStringLiteral("Baseline run");
    DialogScript dialogs;

    cPrint::SetAnswer([](dlgPrintSetup& dialog) {
        dialog.adjustSize();
        dialog.show();
        EXPECT_TRUE(dialog.grab().save(Picture("print-setup")));
        return false;
    });
    dlgPrint::SetAnswer([](dlgPrint& dialog) {
        dialog.show();
        EXPECT_TRUE(dialog.grab().save(Picture("print-dialog")));
        dialog.cmdSetup->click();
        dialog.cmdCancel->click();
    });
    dlgPrint::ShowPrint(200);
    dlgPrint::SetAnswer(nullptr);
    cPrint::SetAnswer(nullptr);

    NotePadHost host;
    host.DocFileName = [] { return QStringLiteral("/home/lab/runs/2026-12-14.qmc"); };
    dlgNotePad* notes = dlgNotePad::Open(host);
    notes->txtNote->setPlainText(QStringLiteral("Electrode moved at 12 s.\nSecond line of the note."));
    EXPECT_TRUE(notes->grab().save(Picture("notes")));
    notes->close();
    // Gone before the next case, which opens a notes window of its own.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
