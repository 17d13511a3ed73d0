// The main window's graph panel: the bands of the graphs with their markers
// and labels, the scale box, the volts per division, the baselines, the
// vertical scroll bar and the graph toolbar.
#include "Record.h"

#include "DialogService.h"
#include "Document.h"
#include "GDIutils.h"
#include "mMain.h"
#include "PictureBox.h"
#include "dlgChProp.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QLabel>
#include <QScrollBar>
#include <QToolBar>

#include <algorithm>

// Rebuilds the scale panel: the image is refitted with the button colour, and the panel draws the
// scales from the first marker's height and the graph box's height. The renderer then takes the
// panel's grid phase, so the graphs drawn next line their grid up with the ticks. Because the
// boxes are cleared, any values shown beside the markers go on every call.
void Record::ScaleDraw() {
    pbScale->FitImage(QApplication::palette().color(QPalette::Button), true);
    // A redrawn scale panel takes the value boxes away.
    pbScale->Boxes.clear();
    Panel.ScaleDraw(pbScale->Image, pbScale->font(), imgGraph[0]->height(), pbGraph->height());
    // The grid of the graphs meets the scale's ticks.
    Renderer.GridPhase = Panel.GridPhase;
    pbScale->update();
}

void Record::pbScale_Resize() { LayoutGraphs(false); }

void Record::LayoutGraphs(bool keepOffset) {
    // The panel lays out first, so the markers and the scale drawn after it read the new layout;
    // ApplyDocument passes true after a load, a resize passes false.
    Panel.LayoutGraphs(keepOffset);
    PlaceGraphMarkers();
    ScaleDraw();
}

// Each graph's marker at the centre of its band, its number label beside it.
void Record::PlaceGraphMarkers() {
    // Bounded by the count, the records held and the 16 markers. Example: with the graph box at y
    // 30, a Position of 100 and a 16-pixel marker, the marker's top goes to 30 + 100 - 8 = 122,
    // and a 12-pixel label is centred on it at 124.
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
    // A request outside 1..16 is held to the nearest end: 0 gives one graph, 20 gives 16.
    count = std::clamp<std::int16_t>(count, 1, 16);
    const std::int16_t before = header.GraphCount;
    const std::int16_t current = header.CurGraph;
    // The bands and the scale scroll bar.
    const std::int16_t select = Panel.SetGraphCount(count);
    for (std::int16_t g = before; g < count; ++g) GraphSetImage(g);
    // All 16 markers are visited so those past the count hide; a label shows only for a graph
    // within the count that has a channel, numbered from 1.
    for (int g = 0; g < 16; ++g) {
        const std::int16_t channel = g < count ? Document.Graphs[g].Channel : -1;
        imgGraph[g]->setVisible(g < count);
        if (channel >= 0) lblGraph[g]->setText(QString::number(channel + 1));
        lblGraph[g]->setVisible(channel >= 0);
    }
    for (QAction* item : mnuGraphCount) item->setChecked(false);
    mnuGraphCount[count - 1]->setChecked(true);
    // The current graph moved below the count.
    if (select >= 0) {
        // CurGraph is set back to the graph current before the panel ran, so SelectGraph moves
        // from that one to select.
        header.CurGraph = current;
        GraphSetImage(select);
        SelectGraph(select);
    }
    PlaceGraphMarkers();
    ScaleDraw();
}

void Record::mnuGraphCount_Click(int Index) {
    // Menu entries count from 0, graph counts from 1; while recording no redraw is asked for here.
    SetGraphCount(static_cast<std::int16_t>(Index + 1));
    if (!Recording) Draw(false);
}

// Writes the chosen index into the current graph's channel, then StepDivision runs with a step of
// 0; with no current graph nothing happens.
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
    // Entry 0 steps the current graph's division by +1, any other entry by -1; mnuZoomAll does the
    // same for every graph within the count.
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
    // A menu item is ticked only when checkable and chosen; the two align buttons mirror 1 and 2,
    // and 0 leaves both up. With 2, scale drags move the baseline in 40-pixel steps.
    Panel.GraphAlign = static_cast<std::int16_t>(Index);
    for (int i = 0; i < 3; ++i) mnuGAlign[i]->setChecked(mnuGAlign[i]->isCheckable() && i == Index);
    ToolButton(QStringLiteral("GAlign1"))->setChecked(Index == 1);
    ToolButton(QStringLiteral("GAlign2"))->setChecked(Index == 2);
    Panel.ApplyGraphAlign();
    ScaleDraw();
    Draw(false);
}

void Record::mnuDivAll_Click(int Index) {
    // Graphs with no channel, or one outside the channel list, keep their division.
    for (std::int16_t g = 0; g < Document.Header.GraphCount && g < static_cast<int>(Document.Graphs.size()); ++g) {
        const std::int16_t channel = Document.Graphs[g].Channel;
        if (channel < 0 || channel >= static_cast<int>(Document.Channels.size())) continue;
        Document.Channels[channel].DivIndex = static_cast<std::int16_t>(Index);
        Panel.StepDivision(g, 0);
    }
    ScaleDraw();
    Draw(false);
}

// The previous or next graph that shows a channel, wrapping at either end.
void Record::mnuGraphSel_Click(int Index) {
    const DocHeader& header = Document.Header;
    const int count = std::min<int>(header.GraphCount, static_cast<int>(Document.Graphs.size()));
    if (count < 1) return;
    const int step = Index == 1 ? 1 : -1;
    int g = header.CurGraph;
    // At most count tries, the last landing back on the current graph. Example: 4 graphs, CurGraph
    // 3, next: 4 wraps to 0, and if graph 0 has no channel, 1 is tried.
    for (int tried = 0; tried < count; ++tried) {
        g += step;
        if (g < 0) g = count - 1;
        if (g >= count) g = 0;
        if (Document.Graphs[g].Channel >= 0) {
            SelectGraph(static_cast<std::int16_t>(g));
            QApplication::processEvents();
            Draw(false);
            return;
        }
    }
}

// A changed title, colour or fill style is saved with the chart.
void Record::mnuChProp_Click() {
    const std::int16_t g = Document.Header.CurGraph;
    if (g < 0 || g >= static_cast<int>(Document.Graphs.size())) return;
    const std::int16_t channel = Document.Graphs[g].Channel;
    if (channel < 0 || channel >= static_cast<int>(Document.Channels.size())) return;
    if (!dlgChProp::ShowChannel(channel, this)) return;
    Modified = true;
    GraphSetImage(g);
    ScaleDraw();
    Draw(false);
}

// Opening the Graph menu ticks the current graph's channel and scale; its
// channel menu then acts on the current graph.
void Record::mnuGraph_Click() {
    const std::int16_t g = Document.Header.CurGraph;
    // MenuGraph is the graph mnuCh_Click later acts on.
    MenuGraph = g;
    const std::int16_t channel = g >= 0 && g < static_cast<int>(Document.Graphs.size()) ? Document.Graphs[g].Channel : -1;
    for (QAction* item : mnuCh) item->setChecked(false);
    // Channel -1 ticks entry 0 and channel k ticks entry k + 1; a division is ticked only for a
    // valid channel with an index in 0..18.
    if (channel >= -1 && channel <= 15) mnuCh[channel + 1]->setChecked(true);
    for (QAction* item : mnuDiv) item->setChecked(false);
    if (channel >= 0 && channel < static_cast<int>(Document.Channels.size())) {
        const std::int16_t division = Document.Channels[channel].DivIndex;
        if (division >= 0 && division <= 18) mnuDiv[division]->setChecked(true);
    }
}

// The graph toolbar by button index (separators count); Shift widens a
// button's command to every graph.
void Record::tbScale_ButtonClick(int index) {
    // GraphPanel turns the index and key state into a command and index, None where nothing runs;
    // each command goes through its menu item's handler.
    const GraphPanel::ToolCommand command = GraphPanel::tbScale_ButtonClick(index, IsKeyDown(16));
    switch (command.Kind) {
        case GraphPanel::Command::SetZero: mnuSetZero_Click(); break;
        case GraphPanel::Command::AlignGraphs: mnuGAlign_Click(command.Index); break;
        case GraphPanel::Command::Zoom: mnuZoom_Click(command.Index); break;
        case GraphPanel::Command::ZoomAll: mnuZoomAll_Click(command.Index); break;
        case GraphPanel::Command::GoTo: mnuGoTo_Click(command.Index); break;
        case GraphPanel::Command::SelectionToBlock: mnuSelAdd_Click(); break;
        case GraphPanel::Command::DeleteSelection: mnuSelDelete_Click(); break;
        case GraphPanel::Command::DuplicateBlock: mnuBDup_Click(); break;
        case GraphPanel::Command::DeleteBlock: mnuBDelete_Click(); break;
        case GraphPanel::Command::MoveBlock: mnuBMove_Click(command.Index); break;
        case GraphPanel::Command::None: break;
    }
}

// The vertical scroll bar moves every baseline together.
void Record::scScale_Change() {
    if (View.ScrollGuard) return;
    // The bar's 0..ScaleMax maps onto -1..+1 of the vertical extent. Example: ScaleMax 1000 and
    // value 750 give 2 * 750 / 1000 - 1 = 0.5, and an extent of 400 an offset of 200.
    const double share = 2.0 * scScale->value() / GraphPanel::ScaleMax - 1.0;
    View.SetViewOffset(NearestInt32(Panel.VerticalExtent * share));
    ScaleDraw();
    Draw(false);
}

// The channel a graph shows; a graph's channel is saved with the chart.
void Record::mnuCh_Click(int Index) {
    const DocHeader& header = Document.Header;
    const std::int16_t g = MenuGraph;
    const int graphs = std::min<int>(header.GraphCount, static_cast<int>(Document.Graphs.size()));
    // Index 0 means no channel, Index k channel k - 1; anything outside 0..16, or a graph beyond
    // the count, is ignored.
    if (g < 0 || g >= graphs || Index < 0 || Index > 16) return;
    if (Index == 0) {
        bool other = false;
        // Turning off the last graph that shows a channel is refused: channels 2, -1, -1 with
        // Index 0 for graph 0 find no other, so the message shows and nothing changes.
        for (int k = 0; k < graphs; ++k) other = other || (k != g && Document.Graphs[k].Channel >= 0);
        if (!other) {
            MsgBox(QStringLiteral("Not allowed disbled all graphs!"), MB_OK | MB_ICONEXCLAMATION, AppTitle, this);
            return;
        }
    }
    // Choosing the channel the graph already shows leaves the document unmodified.
    if (Document.Graphs[g].Channel == Index - 1) return;
    Document.Graphs[g].Channel = static_cast<std::int16_t>(Index - 1);
    Modified = true;
    if (Index == 0) {
        lblGraph[g]->hide();
        GraphSetImage(g);
        // The first graph still showing a channel becomes current.
        for (int k = 0; k < graphs; ++k) {
            if (Document.Graphs[k].Channel >= 0) {
                SelectGraph(static_cast<std::int16_t>(k));
                break;
            }
        }
    } else {
        Panel.StepDivision(g, 0);
        GraphSetImage(g);
        SelectGraph(g);
        lblGraph[g]->setText(QString::number(Index));
        lblGraph[g]->show();
    }
    Draw(false);
}
