/*
 * Keeps one printer set-up for the whole run. PrinterNames lists the default printer first, then
 * the other installed printers, then the PDF entry last. DefaultMode turns a QPrinter's page
 * layout and colour mode into a DeviceMode with all three field bits set. ShowPrint fills the
 * set-up dialog with the stored choice and replaces mode_ only when the dialog is confirmed. The
 * getters fall back to a fresh QPrinter's layout when a field bit is clear.
 */
#include "cPrint.h"

#include "dlgPrintSetup.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

const QString cPrint::PdfPrinterName = QStringLiteral("Print to PDF file");

namespace {

// Made on first call; while it is empty, ShowPrint runs the real modal loop.
cPrint::Answer& SetupAnswer() {
    static cPrint::Answer answer;
    return answer;
}

}  // namespace

void cPrint::SetAnswer(Answer answer) { SetupAnswer() = std::move(answer); }

QStringList cPrint::PrinterNames() {
    QStringList names;
    const QString preferred = QPrinterInfo::defaultPrinterName();
    // When there is no default printer the name is empty and is left out, so the list never starts
    // with an empty entry.
    if (!preferred.isEmpty()) names << preferred;
    for (const QString& name : QPrinterInfo::availablePrinterNames()) {
        if (name != preferred) names << name;
    }
    // The PDF entry is always appended, so the list is never empty and constFirst in the
    // constructor always has an element.
    names << PdfPrinterName;
    return names;
}

cPrint::DeviceMode cPrint::DefaultMode(const QString& printer) {
    DeviceMode mode;
    mode.DeviceName = printer;
    QPrinter device;
    if (printer == PdfPrinterName) {
        // The PDF entry is not a system printer name, so PDF output format is selected instead of
        // a printer.
        device.setOutputFormat(QPrinter::PdfFormat);
    } else {
        device.setPrinterName(printer);
    }
    const QPageLayout layout = device.pageLayout();
    mode.Orientation = layout.orientation() == QPageLayout::Landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    mode.PaperSize = static_cast<std::int16_t>(layout.pageSize().id());
    mode.Color = device.colorMode() == QPrinter::Color ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
    // All three bits are set, so the getters return these stored values instead of asking a new
    // QPrinter.
    mode.Fields = DM_ORIENTATION | DM_PAPERSIZE | DM_COLOR;
    return mode;
}

cPrint::cPrint() { mode_ = DefaultMode(PrinterNames().constFirst()); }

bool cPrint::ShowPrint() {
    dlgPrintSetup dialog(owner_);
    dialog.SetChoice(mode_.DeviceName, mode_.PaperSize, mode_.Orientation);
    // A set Answer takes the place of exec, and its bool counts as Accepted or not.
    const bool confirmed = SetupAnswer() ? SetupAnswer()(dialog) : dialog.exec() == QDialog::Accepted;
    if (!confirmed) return false;
    // Starting from the chosen printer's defaults gives its colour mode; the dialog's paper and
    // orientation then replace the defaults.
    DeviceMode mode = DefaultMode(dialog.ChosenPrinter());
    mode.PaperSize = dialog.ChosenPaperSize();
    mode.Orientation = dialog.ChosenOrientation();
    mode_ = mode;
    return true;
}

QString cPrint::DeviceName() const { return mode_.DeviceName; }

std::int16_t cPrint::Orientation() const {
    if (mode_.Fields & DM_ORIENTATION) return mode_.Orientation;
    return QPrinter().pageLayout().orientation() == QPageLayout::Landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
}

std::int16_t cPrint::PaperSize() const {
    if (mode_.Fields & DM_PAPERSIZE) return mode_.PaperSize;
    return static_cast<std::int16_t>(QPrinter().pageLayout().pageSize().id());
}

// Gives 0 when the colour bit is clear.
std::int16_t cPrint::ColorMode() const { return (mode_.Fields & DM_COLOR) ? mode_.Color : 0; }

cPrint& ProgramPrinter() {
    static cPrint printer;
    return printer;
}
