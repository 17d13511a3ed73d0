// The main window's graph view: the graphs rendered off-screen and shown in
// pbGraph, the time axis on pbTime, the selection band inverted over both,
// and the time scroll bar.
#include "Record.h"

#include "Document.h"
#include "PictureBox.h"
#include "TimeAxis.h"

#include <QLabel>
#include <QScrollBar>

#include <algorithm>
#include <cstring>

namespace {

// Inverts columns [x1, x2) of a picture from top to bottom: the band drawn
// with the not-xor pen, which a second inversion removes again.
void InvertColumns(QImage& image, std::int32_t x1, std::int32_t x2) {
    x1 = std::max(x1, 0);
    x2 = std::min(x2, image.width());
    if (x1 >= x2 || image.format() != QImage::Format_RGB32) return;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (std::int32_t x = x1; x < x2; ++x) line[x] ^= 0x00FFFFFFu;
    }
}

}  // namespace

// The off-screen picture copied to the graph box in one piece.
void Record::ShowGraphPicture() {
    pbGraph->FitImage(Qt::white, true);
    const QImage& source = Renderer.Offscreen;
    const int rows = std::min(source.height(), pbGraph->Image.height());
    const int bytes = 4 * std::min(source.width(), pbGraph->Image.width());
    if (source.format() == QImage::Format_RGB32 && bytes > 0) {
        for (int y = 0; y < rows; ++y) std::memcpy(pbGraph->Image.scanLine(y), source.constScanLine(y), bytes);
    }
    pbGraph->update();
}

void Record::InvertSelectionBand() {
    InvertColumns(pbGraph->Image, Selection.MarkX1, Selection.MarkX2);
    InvertColumns(pbTime->Image, Selection.MarkX1, Selection.MarkX2);
    pbGraph->update();
    pbTime->update();
}

void Record::Draw(bool bFull) {
    if (isMinimized()) return;
    if (Document.Header.TotalSamples > 1) {
        ForgetCursorMarks();
        Renderer.GridPhase = Panel.GridPhase;
        Renderer.Render(bFull);
        ShowGraphPicture();
        if (bFull) {
            DrawTimeAxis();
            if (Selection.Present) DrawSelectionMarks(true);
        } else if (Selection.MarksShown) {
            // The copy erased the band on the graphs; the time strip keeps its own.
            InvertColumns(pbGraph->Image, Selection.MarkX1, Selection.MarkX2);
        }
    }
    pbTime->update();
}

void Record::ScrollRedraw() {
    Renderer.GridPhase = Panel.GridPhase;
    if (!Renderer.ScrollRedraw()) return;
    ForgetCursorMarks();
    ShowGraphPicture();
    DrawTimeAxis();
    if (Selection.MarksShown) InvertSelectionBand();
}

void Record::DrawTimeAxis() {
    pbTime->FitImage(Qt::white, true);
    TimeAxis::DrawTimeAxis(pbTime->Image, View, pbTime->font());
    pbTime->update();
}

void Record::DrawSelectionMarks(bool keep) {
    (void)keep;  // the boxes repaint from their pictures either way
    // The old band goes.
    if (Selection.MarksShown) {
        InvertSelectionBand();
        Selection.MarksShown = 0;
    }
    // The band of the range, where its block is in view.
    const std::int16_t b = Selection.Block;
    if (Selection.Present && b >= View.FirstViewBlock && b <= View.LastViewBlock && b >= 0 &&
        b < static_cast<int>(Document.Caches.size())) {
        BlockView view(Document.Caches[b]);
        const std::int32_t lo = std::min(Selection.SampleA, Selection.SampleB);
        const std::int32_t hi = std::max(Selection.SampleA, Selection.SampleB);
        const std::int32_t spp = std::max(View.SamplesPerPixel, 1);
        Selection.MarkX1 = view.ViewX() + (lo - view.FirstSample()) / spp;
        Selection.MarkX2 = view.ViewX() + (hi - view.FirstSample()) / spp;
        if (Selection.MarkX1 < View.GraphWidth && Selection.MarkX2 >= 0) {
            InvertSelectionBand();
            Selection.MarksShown = 1;
        }
    }
}

void Record::ClearView() {
    // Every picture of the view is emptied.
    if (!Renderer.Offscreen.isNull()) Renderer.Offscreen.fill(Qt::white);
    pbGraph->FitImage(Qt::white, true);
    pbGraph->update();
    pbTime->FitImage(Qt::white, true);
    pbTime->update();
    pbValues->clear();
    View.ClearView();
    UpdateSelectionCommands();
}

void Record::pbGraph_Resize() {
    Renderer.Resize(pbGraph->width(), pbGraph->height());
    View.UpdateTimeScroll(false);
}

void Record::scTime_Change() {
    if (View.ScrollGuard) return;
    Draw(true);
}

void Record::scTime_Scroll() {
    if (View.ScrollGuard) return;
    ScrollRedraw();
}
