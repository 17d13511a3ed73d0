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

// The band over both boxes follows the selection's marks.
void Record::ShowSelectionBand() {
    const bool shown = Selection.MarksShown != 0;
    pbGraph->SetBand(shown ? Selection.MarkX1 : 0, shown ? Selection.MarkX2 : 0);
    pbTime->SetBand(shown ? Selection.MarkX1 : 0, shown ? Selection.MarkX2 : 0);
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
        }
        ShowSelectionBand();
    }
    pbTime->update();
}

void Record::ScrollRedraw() {
    Renderer.GridPhase = Panel.GridPhase;
    if (!Renderer.ScrollRedraw()) return;
    ForgetCursorMarks();
    ShowGraphPicture();
    DrawTimeAxis();
    ShowSelectionBand();
}

void Record::DrawTimeAxis() {
    pbTime->FitImage(Qt::white, true);
    TimeAxis::DrawTimeAxis(pbTime->Image, View, pbTime->font());
    pbTime->update();
}

void Record::DrawSelectionMarks(bool keep) {
    (void)keep;  // the band is an overlay of the boxes either way
    View.PlaceSelectionMarks();
    ShowSelectionBand();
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
    ShowSelectionBand();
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
