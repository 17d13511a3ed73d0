// The graph panel of the main window: the bands of the graphs, their
// baselines and common vertical offset, the volts per division, the scale
// box's picture and the graph toolbar's commands. The window moves its marker
// images and labels and sets its menus from what these routines report.
#pragma once

#include "ChartView.h"

#include <QFont>
#include <QString>

#include <cstdint>

class QImage;
class QScrollBar;

class GraphPanel {
public:
    explicit GraphPanel(ChartView& view) : view_(view) {}

    // Span of the baselines plus GraphHeight: what scScale scrolls.
    std::int32_t VerticalExtent = 0;
    // 41 minus the vertical phase of the scale: the grid's source row for the
    // graph rendering, so that grid lines meet the scale's ticks.
    std::int32_t GridPhase = 41;
    // 0 baselines at their band centres, 1 all at the middle, 2 on the 40-pixel grid.
    std::int16_t GraphAlign = 0;
    // The vertical scroll bar (range 0..30000); without one its values are kept here.
    QScrollBar* scScale = nullptr;
    std::int32_t ScaleValue = 15000;
    // The values the bar reaches: offsets that keep some graph in view.
    std::int32_t ScaleLow = 15000;
    std::int32_t ScaleHigh = 15000;
    std::int32_t ScaleLargeChange = 30000;
    std::int32_t ScaleSmallChange = 3000;
    static constexpr std::int32_t ScaleMax = 30000;

    // Text of a volts-per-division value ("50 mV", "0.5 V", "1 kV").
    static QString DivisionText(float voltsPerDiv);
    // A scale number (no unit) in the form DivisionText uses for that step.
    static QString TickText(double value, float voltsPerDiv);
    // Rows and values of the scale grid for a baseline at y0: grid line k
    // (k = 0, 1, ...) lies at row 40 k + phase and carries top - k x v.
    static void ScaleGrid(std::int32_t y0, float voltsPerDiv, std::int32_t& phase, double& top);

    // Changes the number of graphs: a new graph showing a channel an earlier
    // one shows gets none; the current graph moves below the count (graph 0,
    // given channel 0, when no graph shows one) and the bands are laid out
    // again. Returns the graph the window selects, or -1 when it stays.
    std::int16_t SetGraphCount(std::int16_t count);
    // Band centres of the graphs; ViewOffset back to 0 unless keepOffset;
    // the alignment mode again; the scale bar.
    void LayoutGraphs(bool keepOffset);
    // Baselines brought under graph 0's band centre as a whole, the common
    // offset compensating, and the vertical scroll bar set from them.
    void UpdateScaleScroll();
    // Applies GraphAlign to every baseline, then UpdateScaleScroll.
    void ApplyGraphAlign();
    // DivIndex of graph g's channel stepped by delta within 0..18 and the
    // graph's VoltsPerDiv taken from it; nothing for a graph without channel.
    void StepDivision(std::int16_t g, std::int16_t delta);
    // Moves the current graph's baseline (keys), by the alignment mode.
    void MoveBaseline(float delta);
    // "Set Baseline" and "Find Baseline".
    void SetZero();
    void FindZero();

    // Draws the scale box: division texts and titles of the graphs, the
    // current graph's ticks and numbers; sets GridPhase. markerHeight is the
    // height of the graphs' marker images, graphBoxHeight pbGraph's inner height.
    void ScaleDraw(QImage& box, const QFont& font, std::int32_t markerHeight, std::int32_t graphBoxHeight);

    // The graph toolbar: what its button (by index, 1-based) runs.
    enum class Command { None, SetZero, AlignGraphs, Zoom, ZoomAll, GoTo, SelectionToBlock, DeleteSelection,
                         DuplicateBlock, DeleteBlock, MoveBlock };
    struct ToolCommand {
        Command Kind = Command::None;
        int Index = 0;  // the menu item index the command takes
    };
    static ToolCommand tbScale_ButtonClick(int button, bool shift);

private:
    ChartView& view_;
};
