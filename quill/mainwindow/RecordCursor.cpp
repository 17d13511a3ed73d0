// The cursor readout over the graph box: the time under the mouse, a marker on
// every curve, each graph's value in a box on the scale panel, the block's
// description, and the clipboard copy on a Ctrl click. Markers and boxes are
// overlays of the boxes, never drawn into their pictures.
#include "Record.h"

#include "BlockStore.h"
#include "CursorReadout.h"
#include "Document.h"
#include "DocumentFormats.h"
#include "GDIutils.h"
#include "PictureBox.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>

#include <cmath>

void Record::ShowBlockInfo(std::int16_t block) {
    ShowValues(BlockInfoText(block));
    ShownInfoBlock = block;
}

void Record::RefreshBlockInfo() {
    if (Recording || ShownInfoBlock < 0 || ShownInfoBlock >= Document.Header.BlockCount) return;
    ShowBlockInfo(ShownInfoBlock);
}

PictureBox::TextBox Record::ValueBox(int g, const QString& text, int left) const {
    const int top = imgGraph[g]->y() - pbScale->y();
    const int bottom = top + imgGraph[g]->height();
    const int lineH = pbScale->fontMetrics().height();
    return {QRect(QPoint(left, top), QPoint(77, bottom)), text, top + (bottom - top - lineH) / 2};
}

// A render replaced the picture under the markers: they are forgotten.
void Record::ForgetCursorMarks() {
    CursorMarks.Captured = false;
    CursorMarks.Shown = false;
    CursorMarks.Drawn.fill(false);
    pbGraph->Marks.clear();
}

// Whatever moved the view (the wheel, the time bar, its keys, a time scale, a
// jump), the pointer may still be where it was: the caption would name the
// time of a place no longer under it. Whatever took the range away or gave it
// other ends (a press, a release where the drag did not leave off, a command
// on the selection, a deleted block), its difference no longer describes the
// band. Every render and every change of the selection passes here.
void Record::DropOutdatedReadout() {
    const bool otherPlace = CursorMarks.Reading && (CursorMarks.ViewRight != Document.Header.ViewRight ||
                                                    CursorMarks.SamplesPerPixel != View.SamplesPerPixel);
    const bool otherRange =
        CursorMarks.Difference && (!Selection.Present || CursorMarks.DifferenceOf != View.SelectionSerial());
    if (otherPlace || otherRange) HideCursorValues();
}

void Record::HideCursorValues() {
    CursorMarks.Reading = false;
    CursorMarks.Difference = false;
    CursorMarks.Captured = false;
    CursorMarks.Shown = false;
    CursorMarks.InfoBlock = -1;
    CursorMarks.Drawn.fill(false);
    pbGraph->ClearOverlay();
    pbScale->ClearOverlay();
    lblTime->setText(QStringLiteral("Time"));
    lblTime->adjustSize();
}

void Record::ShowTimeReadout(const QString& value) {
    // The label lies over the strip's left end: kept short of it, with a gap.
    const int room = pbTime->x() - lblTime->x() - 4;
    lblTime->setText(TimeReadoutText(QStringLiteral("Time: "), value, lblTime->fontMetrics(), room));
    lblTime->adjustSize();
}

void Record::ShowCursorValues(int Shift, double X, double Y) {
    if (Document.Header.TotalSamples < 2) return;
    if (Recording && !(View.FixedChart && View.ScrollRange >= 2)) return;
    if (!pbGraph->rect().contains(QPoint(static_cast<int>(std::floor(X)), static_cast<int>(std::floor(Y))))) {
        HideCursorValues();
        return;
    }
    if (View.FirstViewBlock == 0 && !Document.Caches.empty() && BlockView(Document.Caches[0]).ViewX() > X) {
        if (CursorMarks.Shown) HideCursorValues();
        CursorMarks.Shown = false;
        CursorMarks.InfoBlock = -1;
        CursorMarks.Drawn.fill(false);
        return;
    }
    if (!CursorMarks.Captured) {
        ForgetCursorMarks();
        CursorMarks.Captured = true;
    }
    const CursorReading reading = ReadCursor(View, X);
    const std::int16_t b = reading.Block;
    if (b < 0) return;
    if (CursorMarks.InfoBlock != b) {
        CursorMarks.InfoBlock = b;
        if (!Recording) ShowBlockInfo(b);
    }
    ShowTimeReadout(FormatDuration(reading.Sample - 1, b));
    CursorMarks.Reading = true;
    CursorMarks.Difference = false;
    CursorMarks.ViewRight = Document.Header.ViewRight;
    CursorMarks.SamplesPerPixel = View.SamplesPerPixel;

    pbGraph->MarkPicture = CursorMark->toImage();
    const std::int32_t x = static_cast<std::int32_t>(std::nearbyint(X));
    std::vector<PictureBox::TextBox> boxes;
    for (int g = 0; g < static_cast<int>(reading.Graphs.size()) && g < 16; ++g) {
        const CursorGraphValue& value = reading.Graphs[g];
        if (value.Channel < 0) continue;
        if (CursorMarks.Shown && CursorMarks.Drawn[g]) {
            pbGraph->ToggleMark(QPoint(CursorMarks.MarkX - 5, CursorMarks.MarkY[g] - 5));
            CursorMarks.Drawn[g] = false;
        }
        if (value.Held) {
            CursorMarks.MarkY[g] = value.MarkY;
            if (value.Marked) {
                pbGraph->ToggleMark(QPoint(x - 5, value.MarkY - 5));
                CursorMarks.Drawn[g] = true;
            }
        }
        boxes.push_back(ValueBox(g, value.Text));
    }
    pbScale->SetBoxes(std::move(boxes));
    CursorMarks.MarkX = x;
    CursorMarks.Shown = true;

    if (Shift & 2) {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) {
            clipboard->clear();
            clipboard->setText(reading.ClipboardText((Shift & 4) != 0));
        }
    }
}
