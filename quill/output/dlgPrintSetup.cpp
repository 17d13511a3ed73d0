/*
 * Builds a modal dialog for picking a printer, a paper size and an orientation. The caller
 * preloads a choice with SetChoice and reads it back through the Chosen getters after exec. The
 * paper box stores each QPageSize id as item data, so a paper size travels in and out as that id
 * cast to a 16-bit integer, and orientation travels as the DMORIENT constants. The Properties
 * button runs Qt's page set-up on a temporary QPrinter seeded from the current choice, then copies
 * the paper and orientation it settles back into the boxes.
 */
#include "dlgPrintSetup.h"

#include "cPrint.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

dlgPrintSetup::dlgPrintSetup(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Print Setup"));
    // The printer list is filled only here from cPrint::PrinterNames, so SetChoice can select only
    // a name already in it.
    cboPrinter = new QComboBox(this);
    cboPrinter->addItems(cPrint::PrinterNames());
    cboPaper = new QComboBox(this);
    // Seven common sizes are listed up front; any other id shown later is appended by SelectPaper.
    for (QPageSize::PageSizeId id : {QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::B5, QPageSize::Letter,
                                     QPageSize::Legal, QPageSize::Executive}) {
        // The item text is Qt's name for the size and the item data its id, which ChosenPaperSize
        // reads back.
        cboPaper->addItem(QPageSize::name(id), static_cast<int>(id));
    }
    optPortrait = new QRadioButton(QStringLiteral("P&ortrait"), this);
    optLandscape = new QRadioButton(QStringLiteral("L&andscape"), this);
    optPortrait->setChecked(true);
    cmdProperties = new QPushButton(QStringLiteral("&Properties..."), this);
    cmdOk = new QPushButton(QStringLiteral("OK"), this);
    cmdOk->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);

    auto* printer = new QGroupBox(QStringLiteral("Printer"), this);
    auto* printerRow = new QHBoxLayout(printer);
    printerRow->addWidget(cboPrinter, 1);
    printerRow->addWidget(cmdProperties);
    auto* paper = new QGroupBox(QStringLiteral("Paper"), this);
    auto* paperForm = new QFormLayout(paper);
    paperForm->addRow(QStringLiteral("Si&ze:"), cboPaper);
    auto* orientation = new QGroupBox(QStringLiteral("Orientation"), this);
    auto* orientationColumn = new QVBoxLayout(orientation);
    orientationColumn->addWidget(optPortrait);
    orientationColumn->addWidget(optLandscape);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    auto* column = new QVBoxLayout(this);
    column->addWidget(printer);
    auto* lower = new QHBoxLayout;
    lower->addWidget(paper, 1);
    lower->addWidget(orientation);
    column->addLayout(lower);
    column->addLayout(buttons);

    // OK and Cancel only close the dialog; the caller reads the choice from the getters
    // afterwards.
    connect(cmdOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdProperties, &QPushButton::clicked, this, &dlgPrintSetup::cmdProperties_Click);
}

// A printer name missing from the list leaves the combo's current row as it was. Any orientation
// other than DMORIENT_LANDSCAPE selects portrait.
void dlgPrintSetup::SetChoice(const QString& printer, std::int16_t paperSize, std::int16_t orientation) {
    const int row = cboPrinter->findText(printer);
    if (row >= 0) cboPrinter->setCurrentIndex(row);
    SelectPaper(paperSize);
    (orientation == DMORIENT_LANDSCAPE ? optLandscape : optPortrait)->setChecked(true);
}

void dlgPrintSetup::SelectPaper(std::int16_t paperSize) {
    // An id not yet listed is appended under Qt's name for it. A second call with the same id then
    // finds that row, so it is added only once.
    int row = cboPaper->findData(static_cast<int>(paperSize));
    if (row < 0) {
        const auto id = static_cast<QPageSize::PageSizeId>(paperSize);
        cboPaper->addItem(QPageSize::name(id), static_cast<int>(paperSize));
        row = cboPaper->count() - 1;
    }
    cboPaper->setCurrentIndex(row);
}

QString dlgPrintSetup::ChosenPrinter() const { return cboPrinter->currentText(); }

std::int16_t dlgPrintSetup::ChosenPaperSize() const {
    // The current item's data is the stored id; an invalid QVariant would give 0.
    return static_cast<std::int16_t>(cboPaper->currentData().toInt());
}

std::int16_t dlgPrintSetup::ChosenOrientation() const {
    return optLandscape->isChecked() ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
}

// The system's page set-up of the chosen printer; what it settles comes back
// into the paper and orientation boxes.
void dlgPrintSetup::cmdProperties_Click() {
    QPrinter printer;
    // The PDF pseudo-printer is no device name Qt knows, so it is mapped to Qt's PDF output
    // instead of setPrinterName.
    if (ChosenPrinter() == cPrint::PdfPrinterName) {
        printer.setOutputFormat(QPrinter::PdfFormat);
    } else {
        printer.setPrinterName(ChosenPrinter());
    }
    // The temporary printer starts from the boxes' choice so the page set-up opens on it.
    printer.setPageSize(QPageSize(static_cast<QPageSize::PageSizeId>(ChosenPaperSize())));
    printer.setPageOrientation(optLandscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPageSetupDialog setup(&printer, this);
    // On Cancel the boxes keep their values.
    if (setup.exec() != QDialog::Accepted) return;
    // Qt's dialog may settle on a size outside the seven listed, which SelectPaper then appends.
    SelectPaper(static_cast<std::int16_t>(printer.pageLayout().pageSize().id()));
    (printer.pageLayout().orientation() == QPageLayout::Landscape ? optLandscape : optPortrait)->setChecked(true);
}
