// A whole print run, as the user waits for it: the print dialog's OK on the
// PDF printer (A4 landscape, 600 dpi) writes every page of a block of 16
// channels into a file in a temporary folder. The block is sized to give 13
// and 121 pages at 20 samples per pixel (10 kHz), the runs users timed.
// Baselines in the same run:
// - PagesRecorded: the same pages recorded and played the same way, but into
//   a picture (the drawing calls kept, nothing rendered) instead of the PDF
//   writer. A page-sized image is no baseline: rasterising the traces' long
//   polylines at 600 dpi takes far longer than the PDF writer does;
// - PlainWrite: a file of the PDF's size written in 64 KiB pieces.
#include "RunBenchmarks.h"
#include "BenchBlock.h"
#include "BlockStore.h"
#include "DialogService.h"
#include "Document.h"
#include "Formats.h"
#include "GDIutils.h"
#include "PageRender.h"
#include "PrintLayout.h"
#include "cMetaDC.h"
#include "cPrint.h"
#include "dlgPrint.h"
#include "dlgPrintSetup.h"
#include "mMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QPicture>
#include <QPageSize>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <map>
#include <vector>

namespace {

constexpr int kChannels = 16;
constexpr int kBand = 40;
constexpr std::int32_t kSpp = 20;
constexpr float kRate = 10000;

// A few periods of a sine per page with a fast ripple on top.
std::int16_t Code(int channel, std::int64_t sample) {
    const double slow = std::sin(2 * M_PI * static_cast<double>(sample) / 400000 + channel);
    const int ripple = static_cast<int>((sample * 37 + channel * 11) % 61) - 30;
    return static_cast<std::int16_t>(500 * slow + ripple);
}

void MakeDocument(std::int64_t n) {
    InitScaleSteps();
    InitColors();
    InitDocumentDefaults();
    Selection = SelectionRec{};
    Document.Header.GraphCount = kChannels;
    for (int g = 0; g < kChannels; ++g) {
        Document.Graphs[g].Channel = static_cast<std::int16_t>(g);
        Document.Graphs[g].Position = kBand / 2 + kBand * g;
        Document.Graphs[g].VoltsPerDiv = 10;
    }
    for (int t = 0; t <= 10; ++t) {
        if (ScaleSteps[18 - t] == kSpp) Document.Header.TimeScale = static_cast<std::int16_t>(t);
    }
    MakeBenchBlock(kChannels, n, kRate, [](int c, std::int64_t s) { return Code(c, s); });
}

// Answers the PDF printer's file dialog with the benchmark's file and counts
// the message boxes (a print error).
class Answers final : public DialogHandler {
public:
    int MsgBox(const QString&, int, const QString&, QWidget*) override {
        ++Boxes;
        return IDOK;
    }
    FileDialogAnswer FileDialog(const FileDialogRequest&) override { return {true, Target, 0}; }
    QString Target;
    int Boxes = 0;
};

// What one print run left: the layout, the page font and options, the file.
struct Run {
    bool Printed = false;
    PrintLayout Layout;
    std::int32_t First = 0;
    std::int32_t Last = 0;
    PrintOptions Options;
    QFont Font;
    qint64 Bytes = 0;
};

QTemporaryDir& Folder() {
    static QTemporaryDir folder;
    return folder;
}

Run PrintToPdf(const QString& target) {
    Answers answers;
    answers.Target = target;
    DialogHandler* previous = SetDialogHandler(&answers);
    Run run;
    dlgPrint::SetAnswer([&](dlgPrint& dialog) {
        dialog.cmdOk->click();
        run.Printed = dialog.PrintedFile == target && answers.Boxes == 0;
        run.Layout = dialog.Layout;
        run.First = dialog.First;
        run.Last = dialog.Last;
        run.Options = {dialog.chkHeader->isChecked(), dialog.chkTime->isChecked(), dialog.chkChannel->isChecked()};
        run.Font = dialog.font();
        run.Font.setPixelSize(QFontInfo(dialog.font()).pixelSize());
    });
    dlgPrint::ShowPrint(kChannels * kBand);
    dlgPrint::SetAnswer(nullptr);
    SetDialogHandler(previous);
    run.Bytes = QFileInfo(target).size();
    return run;
}

// The document for a page count, printed once (which also gives the layout
// and the file size the baselines use); made again only when the count changes.
const Run& Prepare(std::int32_t pages) {
    static std::map<std::int32_t, Run> runs;
    static std::int32_t loaded = -1;
    static bool printerChosen = false;
    if (!printerChosen) {
        AppTitle = QStringLiteral("Quillmeter");
        InitFormats(AppTitle);
        cPrint::SetAnswer([](dlgPrintSetup& dialog) {
            dialog.cboPrinter->setCurrentIndex(dialog.cboPrinter->findText(cPrint::PdfPrinterName));
            dialog.cboPaper->setCurrentIndex(dialog.cboPaper->findData(static_cast<int>(QPageSize::A4)));
            dialog.optLandscape->click();
            dialog.cmdOk->click();
            return true;
        });
        ProgramPrinter().ShowPrint();
        cPrint::SetAnswer(nullptr);
        printerChosen = true;
    }
    if (loaded != pages) {
        // One page's worth first, to learn how many samples a page takes.
        if (!runs.count(1)) {
            MakeDocument(200000);
            runs[1] = PrintToPdf(Folder().filePath(QStringLiteral("probe.pdf")));
            QFile::remove(Folder().filePath(QStringLiteral("probe.pdf")));
        }
        MakeDocument(std::int64_t(pages) * runs[1].Layout.SamplesPerPage);
        loaded = pages;
        if (!runs.count(pages)) {
            const QString probe = Folder().filePath(QStringLiteral("probe.pdf"));
            runs[pages] = PrintToPdf(probe);
            QFile::remove(probe);
        }
    }
    return runs[pages];
}

void Report(benchmark::State& state, const Run& run) {
    state.counters["pages"] = run.Layout.PageCount;
    state.counters["samples"] = double(run.Last - run.First + 1) * kChannels;
    state.counters["pdf_bytes"] = double(run.Bytes);
}

void PrintRunToPdf(benchmark::State& state) {
    const Run& run = Prepare(static_cast<std::int32_t>(state.range(0)));
    if (!run.Printed) {
        state.SkipWithError("the print run failed");
        return;
    }
    const QString target = Folder().filePath(QStringLiteral("printed.pdf"));
    qint64 bytes = 0;
    for (auto _ : state) {
        const Run done = PrintToPdf(target);
        if (!done.Printed) {
            state.SkipWithError("the print run failed");
            return;
        }
        bytes = done.Bytes;
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
    }
    Report(state, run);
    state.counters["pdf_bytes"] = double(bytes);
}

void PagesRecorded(benchmark::State& state) {
    const Run& run = Prepare(static_cast<std::int32_t>(state.range(0)));
    if (!run.Printed) {
        state.SkipWithError("the print run failed");
        return;
    }
    const PrintLayout& layout = run.Layout;
    qint64 bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (std::int32_t page = 0; page < layout.PageCount; ++page) {
            cMetaDC surface;
            if (!RenderPage(surface, layout, run.Options, run.First, run.Last, page, run.Font)) continue;
            QPicture picture;
            QPainter painter(&picture);
            surface.Play(&painter, 0, 0, layout.PrinterWidth, layout.PrinterHeight);
            painter.end();
            bytes += picture.size();
        }
    }
    state.counters["picture_bytes"] = double(bytes);
    Report(state, run);
}

void PlainWrite(benchmark::State& state) {
    const Run& run = Prepare(static_cast<std::int32_t>(state.range(0)));
    const QByteArray path = QFile::encodeName(Folder().filePath(QStringLiteral("plain.bin")));
    const std::vector<char> piece(64 * 1024, 'x');
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            state.SkipWithError("the file cannot be created");
            return;
        }
        for (qint64 left = run.Bytes; left > 0;) {
            const auto size = std::size_t(std::min<qint64>(left, qint64(piece.size())));
            if (::write(fd, piece.data(), size) != ssize_t(size)) {
                state.SkipWithError("a write failed");
                ::close(fd);
                return;
            }
            left -= qint64(size);
        }
        ::close(fd);
        state.PauseTiming();
        ::unlink(path.constData());
        state.ResumeTiming();
    }
    Report(state, run);
}

}  // namespace

BENCHMARK(PrintRunToPdf)->Arg(13)->Arg(121)->Unit(benchmark::kMillisecond);
BENCHMARK(PagesRecorded)->Arg(13)->Arg(121)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainWrite)->Arg(13)->Arg(121)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!Folder().isValid()) return 1;
    return RunBenchmarks(argc, argv);
}
