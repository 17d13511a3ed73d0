#include "dlgPrint.h"

#include "DialogService.h"
#include "Document.h"
#include "FileCalls.h"
#include "Formats.h"
#include "GDIutils.h"
#include "PageRender.h"
#include "ProgramSettings.h"
#include "SaveFile.h"
#include "cFileDlg.h"
#include "cMetaDC.h"
#include "cPrint.h"
#include "mMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

Q_LOGGING_CATEGORY(lcPrint, "quill.print")

namespace {

dlgPrint::Answer& PrintAnswer() {
    static dlgPrint::Answer answer;
    return answer;
}

// The system's reason for the failure of the call just made, when it left one.
QString Reason(int code) { return code ? SystemErrorText(code) : QString(); }

// Whether a finished PDF file holds its whole document: the writer ends every
// document with its end-of-file marker, so a file whose last writes were lost
// (a full disk) lacks it.
bool PdfComplete(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 6) return false;
    file.seek(file.size() - std::min<qint64>(file.size(), 32));
    return file.read(32).contains("%%EOF");
}

}  // namespace

void dlgPrint::SetAnswer(Answer answer) { PrintAnswer() = std::move(answer); }

void dlgPrint::ShowPrint(std::int32_t graphAreaHeight) {
    dlgPrint dialog(graphAreaHeight);
    dialog.Load();
    if (!dialog.Activate()) return;
    if (PrintAnswer()) {
        PrintAnswer()(dialog);
    } else {
        dialog.exec();
    }
    dialog.Printing = false;
}

dlgPrint::dlgPrint(std::int32_t graphAreaHeight) : graphAreaHeight_(graphAreaHeight) {
    setWindowTitle(QStringLiteral("Print -"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    frPrintWhat = new QGroupBox(QStringLiteral("Print What"), this);
    chkHeader = new QCheckBox(QStringLiteral("Page &Header"), frPrintWhat);
    chkTime = new QCheckBox(QStringLiteral("&Time scale"), frPrintWhat);
    chkChannel = new QCheckBox(QStringLiteral("&Channels scale"), frPrintWhat);
    for (QCheckBox* box : {chkHeader, chkTime, chkChannel}) box->setChecked(true);
    auto* what = new QVBoxLayout(frPrintWhat);
    what->addWidget(chkHeader);
    what->addWidget(chkTime);
    what->addWidget(chkChannel);

    frStyle = new QGroupBox(QStringLiteral("Line Style"), this);
    optColor[0] = new QRadioButton(QStringLiteral("Color"), frStyle);
    optColor[1] = new QRadioButton(QStringLiteral("Monochrome"), frStyle);
    optColor[0]->setChecked(true);
    lblLine = new QLabel(QStringLiteral("Width:"), frStyle);
    cboLine = new QComboBox(frStyle);
    for (int w = 1; w <= 8; ++w) cboLine->addItem(QStringLiteral("%1 pt").arg(w));
    auto* style = new QGridLayout(frStyle);
    style->addWidget(optColor[0], 0, 0, 1, 2);
    style->addWidget(optColor[1], 1, 0, 1, 2);
    style->addWidget(lblLine, 2, 0);
    style->addWidget(cboLine, 2, 1);

    lblPrinter = new QLabel(QStringLiteral("Printer:"), this);
    lblStatus = new QLabel(QStringLiteral("Status:"), this);
    cmdOk = new QPushButton(QStringLiteral("Ok"), this);
    cmdOk->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdSetup = new QPushButton(QStringLiteral("Setup..."), this);
    cmdHelp = new QPushButton(QStringLiteral("Help"), this);
    cmdHelp->setVisible(false);
    cmdHelp->setEnabled(false);

    auto* boxes = new QHBoxLayout;
    boxes->addWidget(frPrintWhat);
    boxes->addWidget(frStyle);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {cmdOk, cmdCancel, cmdSetup, cmdHelp}) buttons->addWidget(b);
    buttons->addStretch(1);
    auto* left = new QVBoxLayout;
    left->addLayout(boxes);
    left->addWidget(lblPrinter);
    left->addWidget(lblStatus);
    auto* top = new QHBoxLayout(this);
    top->addLayout(left, 1);
    top->addLayout(buttons);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOk, &QPushButton::clicked, this, &dlgPrint::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &dlgPrint::cmdCancel_Click);
    connect(cmdSetup, &QPushButton::clicked, this, &dlgPrint::cmdSetup_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &dlgPrint::cmdHelp_Click);
}

dlgPrint::~dlgPrint() { Discard(); }

void dlgPrint::Load() {
    if (!HelpFile.isEmpty()) {
        cmdHelp->setEnabled(true);
        cmdHelp->setVisible(true);
    }
    lblPrinter->setText(QStringLiteral("Printer: ") + ProgramPrinter().DeviceName());
    lblStatus->setText(QStringLiteral("Staus:"));
    cboLine->setCurrentIndex(0);
    Printing = false;
    const DocHeader& header = Document.Header;
    if (Selection.Present) {
        Layout.Block = Selection.Block;
        First = std::min(Selection.SampleA, Selection.SampleB);
        Last = std::max(Selection.SampleA, Selection.SampleB);
        setWindowTitle(QStringLiteral("Print - Selection in Block %1").arg(Layout.Block + 1));
    } else {
        Layout.Block = header.CurBlock;
        First = 1;
        const bool valid = Layout.Block >= 0 && Layout.Block < static_cast<int>(Document.Blocks.size());
        Last = valid ? Document.Blocks[Layout.Block].Samples : 0;
        setWindowTitle(QStringLiteral("Print - Block %1").arg(Layout.Block + 1));
    }
    const bool valid = Layout.Block >= 0 && Layout.Block < static_cast<int>(Document.Blocks.size());
    Layout.Rate = valid ? Document.Blocks[Layout.Block].Rate : 0;
    Layout.Count = Last - First + 1;
    const int step = 18 - std::clamp<int>(header.TimeScale, 0, 10);
    Layout.SamplesPerPixel = ScaleSteps[step] > 0 ? ScaleSteps[step] : 1;
    Layout.GraphCount = header.GraphCount;
}

bool dlgPrint::Activate() {
    if (!cPrint::PrinterNames().isEmpty()) return true;
    Printing = true;
    EnableControls();
    MsgBox(QStringLiteral("No printers found!"), MB_ICONEXCLAMATION, AppTitle, this);
    Printing = false;
    return false;
}

void dlgPrint::cmdSetup_Click() {
    cPrint& setup = ProgramPrinter();
    setup.SethwndOwner(this);
    if (setup.ShowPrint()) lblPrinter->setText(QStringLiteral("Printer: ") + setup.DeviceName());
}

void dlgPrint::SetStatus(const QString& text) {
    lblStatus->setText(text);
    QCoreApplication::processEvents();
}

bool dlgPrint::CancelCheck() {
    QCoreApplication::processEvents();
    if (Printing) return true;
    lblStatus->setText(QStringLiteral("Staus: Cancel printing"));
    Discard();
    EnableControls();
    return false;
}

// Drops the printer document of an unfinished run; a PDF file being written
// is removed, so a file of that name that existed before stays as it was.
void dlgPrint::Discard() {
    if (!printer_) return;
    if (painter_ && painter_->isActive()) {
        printer_->abort();
        painter_->end();
    }
    const QString partial = printer_->outputFileName();
    painter_.reset();
    printer_.reset();
    if (partFd_ >= 0) ::close(partFd_);
    partFd_ = -1;
    if (!pdfTarget_.isEmpty() && !partial.isEmpty()) QFile::remove(partial);
    pdfTarget_.clear();
    pdfReplaced_.clear();
}

QString dlgPrint::WhichFile(const QString& reason) const {
    if (!pdfTarget_.isEmpty()) {
        return QStringLiteral("\r\n") +
               (reason.isEmpty() ? u'"' + pdfTarget_ + u'"' : FileErrorText(pdfTarget_, reason));
    }
    return reason.isEmpty() ? QString() : QStringLiteral("\r\n") + reason;
}

PrintOptions dlgPrint::Options() const {
    return {chkHeader->isChecked(), chkTime->isChecked(), chkChannel->isChecked()};
}

// The dialog's font, sized in pixels so that the page picture measures
// and draws its texts alike on every device.
QFont dlgPrint::PageFont() const {
    QFont page = font();
    page.setPixelSize(QFontInfo(font()).pixelSize());
    return page;
}

void dlgPrint::cmdOk_Click() {
    if (Printing) return;
    Printing = true;
    PrintedFile.clear();
    EnableControls();
    QString error;
    const auto fail = [&] {
        qCWarning(lcPrint) << "print run failed:" << error;
        Discard();
        MsgBox(error, MB_ICONEXCLAMATION, QStringLiteral("Print Error"), this);
        Printing = false;
        EnableControls();
    };
    SetStatus(QStringLiteral("Staus: Select printer"));
    if (!SelectPrinter(error)) {
        if (error.isEmpty()) {  // no file chosen for the PDF printer
            Printing = false;
            lblStatus->setText(QStringLiteral("Staus:"));
            EnableControls();
            return;
        }
        return fail();
    }
    if (!CancelCheck()) return;
    if (!ComputeLayout(error)) return fail();
    SetStatus(QStringLiteral("Staus: Begin printing"));
    if (!CancelCheck()) return;
    for (std::int32_t page = 0; page < Layout.PageCount; ++page) {
        errno = 0;
        if (page > 0 && !printer_->newPage()) {
            error = QStringLiteral("Unable to start page %1 on %2.").arg(page + 1).arg(Layout.DeviceName) +
                    WhichFile(Reason(errno));
            return fail();
        }
        if (!PrintPage(page, error)) return fail();
        SetStatus(QStringLiteral("Staus: Print page %1 of %2").arg(page + 1).arg(Layout.PageCount));
        if (!CancelCheck()) return;
    }
    errno = 0;
    bool ended = painter_->end();
    int code = errno;
    painter_.reset();
    // The PDF writer reports no failed write at the end: the file tells.
    if (ended && !pdfTarget_.isEmpty() && !PdfComplete(printer_->outputFileName())) {
        ended = false;
        if (!code) code = EIO;
    }
    // Once read back, a write-only file takes its own mode again.
    if (ended && !pdfTarget_.isEmpty() && partMode_ >= 0) {
        if (const int refused = SetFileMode(partFd_, static_cast<unsigned>(partMode_))) {
            ended = false;
            code = refused;
        }
    }
    if (!ended) {
        error = QStringLiteral("Unable to finish the document on %1.").arg(Layout.DeviceName) + WhichFile(Reason(code));
        return fail();
    }
    if (!pdfTarget_.isEmpty()) {
        // Only a file whose bytes are on the disk replaces one of the chosen
        // name, in one step.
        FileCall refusedAt = FileCall::Sync;
        code = FinishWrittenFile(partFd_, QFile::encodeName(printer_->outputFileName()).constData(),
                                 QFile::encodeName(pdfReplaced_).constData(), &refusedAt);
        partFd_ = -1;
        if (code) {
            error = refusedAt == FileCall::Rename
                        ? QStringLiteral("Unable to write %1.").arg(pdfTarget_) + WhichFile(Reason(code))
                        : QStringLiteral("Unable to finish the document on %1.").arg(Layout.DeviceName) +
                              WhichFile(Reason(code));
            return fail();
        }
        PrintedFile = pdfTarget_;
        pdfTarget_.clear();
        pdfReplaced_.clear();
    }
    printer_.reset();
    Printing = false;
    accept();
}

void dlgPrint::cmdCancel_Click() {
    Printing = false;
    QCoreApplication::processEvents();
    reject();
}

void dlgPrint::cmdHelp_Click() {
    QCoreApplication::processEvents();
    if (!HelpFile.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(HelpFile));
}

void dlgPrint::EnableControls() {
    const bool enabled = !Printing;
    for (QWidget* w : std::initializer_list<QWidget*>{cmdOk, cmdSetup, frPrintWhat, chkHeader, chkChannel, chkTime,
                                                      frStyle, optColor[0], optColor[1], cboLine}) {
        w->setEnabled(enabled);
    }
    cmdHelp->setEnabled(enabled && !HelpFile.isEmpty());
}

bool dlgPrint::SelectPrinter(QString& error) {
    const cPrint& setup = ProgramPrinter();
    Layout.DeviceName = setup.DeviceName();
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (Layout.DeviceName == cPrint::PdfPrinterName) {
        // The program's save path (a bare name gets ".pdf", and a file of the
        // name it ends with is not replaced unasked), with a filter and flags
        // of its own so the document dialogs keep theirs; it opens in the
        // folder of the file chosen last, which a PDF chosen here becomes.
        cFileDlg& files = ProgramFileDialog();
        cFileDlg pdf;
        pdf.SethwndOwner(this);
        pdf.SetInitDir(files.InitDir());
        pdf.SetDialogTitle(cPrint::PdfPrinterName);
        pdf.SetFilter(QStringLiteral("PDF Files (*.pdf)|*.pdf"));
        pdf.SetSaveFlags(OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY);
        if (!pdf.ShowSave()) {
            printer_.reset();
            return false;
        }
        pdfTarget_ = pdf.Filename();
        files.SetInitDir(pdf.InitDir());
        printer_->setOutputFormat(QPrinter::PdfFormat);
        // Finer than any printer the file goes to; the traces' envelope is made per pixel of it.
        printer_->setResolution(600);
        // The run writes into a new file of its own beside the file it
        // replaces, as every save does (through a link, with the replaced
        // file's permissions, never over a file the user may not change),
        // kept open from here so that its sync reports what the printer's
        // writes and close did not.
        const ReplacementFile part = CreateReplacementFile(pdfTarget_);
        if (part.Fd < 0) {
            error = QStringLiteral("Unable to start printing on %1.").arg(Layout.DeviceName) +
                    WhichFile(Reason(part.Code));
            return false;
        }
        partFd_ = part.Fd;
        pdfReplaced_ = part.Target;
        printer_->setOutputFileName(QFile::decodeName(QByteArray::fromStdString(part.Written)));
        // The finished document is checked by reading it back, which a
        // write-only file's mode forbids: the run, its owner, may read it
        // until then, and it takes that mode after the check.
        struct stat made {};
        int code = ::fstat(partFd_, &made) == 0 ? 0 : errno;
        partMode_ = -1;
        if (!code && !(made.st_mode & S_IRUSR)) {
            code = SetFileMode(partFd_, (made.st_mode & 07777) | S_IRUSR);
            if (!code) partMode_ = static_cast<int>(made.st_mode & 07777);
        }
        if (code) {
            error = QStringLiteral("Unable to start printing on %1.").arg(Layout.DeviceName) + WhichFile(Reason(code));
            return false;
        }
    } else if (QPrinterInfo::printerInfo(Layout.DeviceName).isNull()) {
        error = QStringLiteral("The printer %1 is not available.").arg(Layout.DeviceName);
        return false;
    } else {
        printer_->setPrinterName(Layout.DeviceName);
    }
    Layout.Color = optColor[0]->isChecked();
    Layout.LineWidth = cboLine->currentIndex();
    // The paper settings are wishes: a printer that cannot take one keeps its own.
    printer_->setPageSize(QPageSize(static_cast<QPageSize::PageSizeId>(setup.PaperSize())));
    printer_->setPageOrientation(setup.Orientation() == DMORIENT_LANDSCAPE ? QPageLayout::Landscape
                                                                             : QPageLayout::Portrait);
    printer_->setColorMode(Layout.Color ? QPrinter::Color : QPrinter::GrayScale);
    return true;
}

bool dlgPrint::ComputeLayout(QString& error) {
    const QRectF area = printer_->pageRect(QPrinter::DevicePixel);
    const QFontMetrics metrics(PageFont());
    Layout.PrinterResolution = printer_->resolution();
    if (Layout.Count <= 0) {
        error = QStringLiteral("The block holds no samples to print.");
        return false;
    }
    return ::ComputeLayout(Layout, Options(), metrics.height(), graphAreaHeight_, qRound(area.width()),
                           qRound(area.height()), &error);
}

bool dlgPrint::PrintPage(std::int32_t page, QString& error) {
    cMetaDC surface;
    if (!RenderPage(surface, Layout, Options(), First, Last, page, PageFont())) return true;
    // The document begins with the first page's drawing.
    if (!painter_) {
        painter_ = std::make_unique<QPainter>();
        errno = 0;
        if (!painter_->begin(printer_.get())) {
            error = QStringLiteral("Unable to start printing on %1.").arg(Layout.DeviceName) + WhichFile(Reason(errno));
            return false;
        }
    }
    surface.Play(painter_.get(), 0, 0, Layout.PrinterWidth, Layout.PrinterHeight);
    return true;
}
