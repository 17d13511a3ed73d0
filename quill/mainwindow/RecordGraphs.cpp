// The main window's graph panel: the bands of the graphs with their markers
// and labels, the scale box, the volts per division, the baselines, the
// vertical scroll bar and the graph toolbar.
#include "Record.h"

#include "Document.h"
#include "GDIutils.h"
#include "PictureBox.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QToolBar>

#include <algorithm>

void Record::ScaleDraw() {
    pbScale->FitImage(QApplication::palette().color(QPalette::Button), true);
    Panel.ScaleDraw(pbScale->Image, pbScale->font(), imgGraph[0]->height(), pbGraph->height());
    // The grid of the graphs meets the scale's ticks.
    Renderer.GridPhase = Panel.GridPhase;
    pbScale->update();
}

void Record::pbScale_Resize() { LayoutGraphs(false); }

void Record::LayoutGraphs(bool keepOffset) {
    Panel.LayoutGraphs(keepOffset);
    PlaceGraphMarkers();
    ScaleDraw();
}

// Each graph's marker at the centre of its band, its number label beside it.
void Record::PlaceGraphMarkers() {
    const int graphs = std::min<int>(Document.Header.GraphCount, static_cast<int>(Document.Graphs.size()));
    for (int g = 0; g < graphs && g < 16; ++g) {
        QLabel* marker = imgGraph[g];
        marker->move(Layout.ScaleLeft, pbGraph->y() + Document.Graphs[g].Position - marker->height() / 2);
        QLabel* label = lblGraph[g];
        const int height = label->sizeHint().height();
        label->setGeometry(1, marker->y() + (marker->height() - height) / 2, Layout.ScaleLeft - 1, height);
    }
}

void Record::SetGraphCount(std::int16_t count) {
    DocHeader& header = Document.Header;
    count = std::clamp<std::int16_t>(count, 1, 16);
    const std::int16_t before = header.GraphCount;
    const std::int16_t current = header.CurGraph;
    // 1., 3. - 5. (the bands and the scale scroll bar).
    const std::int16_t select = Panel.SetGraphCount(count);
    for (std::int16_t g = before; g < count; ++g) GraphSetImage(g);
    // 2.
    for (int g = 0; g < 16; ++g) {
        const std::int16_t channel = g < count ? Document.Graphs[g].Channel : -1;
        imgGraph[g]->setVisible(g < count);
        if (channel >= 0) lblGraph[g]->setText(QString::number(channel + 1));
        lblGraph[g]->setVisible(channel >= 0);
    }
    // 3.
    for (QAction* item : mnuGraphCount) item->setChecked(false);
    mnuGraphCount[count - 1]->setChecked(true);
    // 4. The current graph moved below the count.
    if (select >= 0) {
        header.CurGraph = current;
        GraphSetImage(select);
        SelectGraph(select);
    }
    // 5.
    PlaceGraphMarkers();
    ScaleDraw();
}

void Record::mnuGraphCount_Click(int Index) {
    SetGraphCount(static_cast<std::int16_t>(Index + 1));
    if (!Recording) Draw(false);
}

void Record::mnuDiv_Click(int Index) {
    const std::int16_t g = Document.Header.CurGraph;
    if (g < 0 || g >= static_cast<int>(Document.Graphs.size())) return;
    const std::int16_t channel = Document.Graphs[g].Channel;
    if (channel >= 0 && channel < static_cast<int>(Document.Channels.size()))
        Document.Channels[channel].DivIndex = static_cast<std::int16_t>(Index);
    Panel.StepDivision(g, 0);
    ScaleDraw();
    Draw(false);
}

void Record::mnuZoom_Click(int Index) {
    Panel.StepDivision(Document.Header.CurGraph, Index == 0 ? 1 : -1);
    ScaleDraw();
    Draw(false);
}

void Record::mnuZoomAll_Click(int Index) {
    for (std::int16_t g = 0; g < Document.Header.GraphCount; ++g) Panel.StepDivision(g, Index == 0 ? 1 : -1);
    ScaleDraw();
    Draw(false);
}

void Record::mnuSetZero_Click() {
    Panel.SetZero();
    ScaleDraw();
    Draw(false);
}

void Record::mnuFindZero_Click() {
    Panel.FindZero();
    ScaleDraw();
    Draw(false);
}

void Record::mnuGAlign_Click(int Index) {
    Panel.GraphAlign = static_cast<std::int16_t>(Index);
    for (int i = 0; i < 3; ++i) mnuGAlign[i]->setChecked(mnuGAlign[i]->isCheckable() && i == Index);
    ToolButton(QStringLiteral("GAlign1"))->setChecked(Index == 1);
    ToolButton(QStringLiteral("GAlign2"))->setChecked(Index == 2);
    Panel.ApplyGraphAlign();
    ScaleDraw();
    Draw(false);
}

// The graph toolbar by button index (separators count); Shift widens a
// button's command to every graph. Buttons whose commands live elsewhere
// (go to, selection and block commands) do nothing here.
void Record::tbScale_ButtonClick(int index) {
    const GraphPanel::ToolCommand command = GraphPanel::tbScale_ButtonClick(index, IsKeyDown(16));
    switch (command.Kind) {
        case GraphPanel::Command::SetZero: mnuSetZero_Click(); break;
        case GraphPanel::Command::AlignGraphs: mnuGAlign_Click(command.Index); break;
        case GraphPanel::Command::Zoom: mnuZoom_Click(command.Index); break;
        case GraphPanel::Command::ZoomAll: mnuZoomAll_Click(command.Index); break;
        default: break;
    }
}

// The vertical scroll bar moves every baseline together.
void Record::scScale_Change() {
    if (View.ScrollGuard) return;
    const double share = 2.0 * scScale->value() / GraphPanel::ScaleMax - 1.0;
    Document.Header.ViewOffset = NearestInt32(Panel.VerticalExtent * share);
    ScaleDraw();
    Draw(false);
}
