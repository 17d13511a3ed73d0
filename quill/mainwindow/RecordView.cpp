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
#include <utility>

// The graph box shows the off-screen picture itself: it shares its pixels
// (nothing is copied) and paints its ring from the same origin. A picture of
// another size is copied in.
void Record::ShowGraphPicture() {
    const QImage& source = Renderer.Offscreen.Storage();
    if (source.size() == pbGraph->size() && source.format() == QImage::Format_RGB32) {
        pbGraph->Image = source;
        pbGraph->ImageOrigin = Renderer.Offscreen.Origin();
    } else {
        pbGraph->FitImage(Qt::white, true);
        const QImage straight = Renderer.Offscreen.ToImage();
        const int rows = std::min(straight.height(), pbGraph->Image.height());
        const int bytes = 4 * std::min(straight.width(), pbGraph->Image.width());
        if (straight.format() == QImage::Format_RGB32 && bytes > 0) {
            for (int y = 0; y < rows; ++y) std::memcpy(pbGraph->Image.scanLine(y), straight.constScanLine(y), bytes);
        }
    }
    pbGraph->update();
}

// While the renderer draws, the box lets go of the pixels it shares with it:
// the first stroke would otherwise copy the whole picture. True when it did.
bool Record::ReleaseGraphPicture() {
    if (pbGraph->Image.isNull() ||
        pbGraph->Image.constBits() != std::as_const(Renderer.Offscreen).Storage().constBits())
        return false;
    pbGraph->Image = QImage();
    pbGraph->ImageOrigin = 0;
    return true;
}

// The band over both boxes follows the selection's marks, and the readout
// the view and the range now shown.
void Record::ShowSelectionBand() {
    const bool shown = Selection.MarksShown != 0;
    pbGraph->SetBand(shown ? Selection.MarkX1 : 0, shown ? Selection.MarkX2 : 0);
    pbTime->SetBand(shown ? Selection.MarkX1 : 0, shown ? Selection.MarkX2 : 0);
    DropOutdatedReadout();
}

void Record::Draw(bool bFull) {
    if (isMinimized()) return;
    if (Document.Header.TotalSamples > 1) {
        ForgetCursorMarks();
        Renderer.GridPhase = Panel.GridPhase;
        ReleaseGraphPicture();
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
    const bool released = ReleaseGraphPicture();
    if (!Renderer.ScrollRedraw()) {
        // Nothing drawn: the box takes the same picture back, nothing to repaint.
        if (released) {
            pbGraph->Image = Renderer.Offscreen.Storage();
            pbGraph->ImageOrigin = Renderer.Offscreen.Origin();
        }
        return;
    }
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
    // Every picture of the view is emptied, and the readout of what it showed.
    HideCursorValues();
    if (!Renderer.Offscreen.isNull()) Renderer.Offscreen.fill(Qt::white);
    pbGraph->FitImage(Qt::white, true);
    pbGraph->update();
    pbTime->FitImage(Qt::white, true);
    pbTime->update();
    ShowValues(QString());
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
