// The X-Y view: one channel of the selection (or of the current block)
// plotted against another, sample by sample, with scales of their own on
// both axes, zero lines moved by dragging, and the pair's statistics below.
#pragma once

#include "AnalysisFrame.h"
#include "anlXYData.h"
#include "anlXYPlot.h"

#include <QFont>
#include <QString>

#include <array>

class QAction;
class QButtonGroup;
class QLabel;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QRadioButton;
class QToolBar;
class anlXYGraphBox;

class anlXY : public AnalysisFrame {
    Q_OBJECT

public:
    explicit anlXY(QWidget* parent = nullptr);
    ~anlXY() override;

    // A new window, shown modally and released when it closes.
    static void Open();

    QMenuBar* menuBar = nullptr;
    QAction* mnuClose = nullptr;
    std::array<QAction*, 2> mnuCopy{};  // picture, statistics
    QMenu* mnuAxis = nullptr;           // the scale popup
    QMenu* mnuScale = nullptr;
    std::array<QAction*, 19> mnuDiv{};
    std::array<QAction*, 2> mnuZoom{};  // Zoom+, Zoom-
    QAction* mnuZero = nullptr;
    anlXYGraphBox* pbGraph = nullptr;
    QWidget* pbX = nullptr;
    std::array<QRadioButton*, 16> optX{};
    std::array<QRadioButton*, 16> optY{};
    QPlainTextEdit* txtStat = nullptr;
    std::array<QLabel*, 2> lblScale{};  // X, Y
    std::array<QLabel*, 2> imgScale{};
    std::array<QToolBar*, 2> tbScale{};

    anlXYData Data;
    std::int16_t ScaleAxis = 0;  // the axis whose scale menu was opened last
    int DragMode = 0;
    QPoint Drag;                 // last pointer position of a drag

    // The statistics as the text box holds them (lines joined by CR LF).
    const QString& StatText() const { return statText_; }
    const anlXYPlot& Plot() const { return plot_; }

    void optX_Click(int index);
    void optY_Click(int index);
    void mnuCopy_Click(int index);
    void imgScale_MouseDown(int index);
    void mnuDiv_Click(int index);
    void mnuZoom_Click(int index);
    void mnuZero_Click();
    void tbScale_ButtonClick(int index, int button);

    // The whole box drawn anew; reuseCurve moves the last curve instead (a drag).
    void DrawXYPlot(bool reuseCurve = false);

protected:
    void LayoutControls() override;
    QImage GraphPicture() const override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InitXYControls();
    void LoadXYRange();
    void ComputeXYStatistics();
    // A channel chosen for one axis: loaded, drawn and the statistics made anew.
    void ChooseChannel(bool isY, int index);
    XYAxisView& Axis(int index) { return index == 0 ? Data.View.AxisX : Data.View.AxisY; }
    void pbGraph_MouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, QPoint at);
    void pbGraph_MouseMove(Qt::MouseButtons buttons, QPoint at);
    void pbGraph_MouseUp();

    anlXYPlot plot_;
    bool loading_ = false;  // a channel is being read: no drawing, no other choice
    QFont graphFont_;
    QString statText_;
    QRect graphEdge_;  // the sunken edge around the graph box
    int optWidth_ = 0;
    int optHeight_ = 0;
    int statHeight_ = 0;
    int stripHeight_ = 0;  // the toolbars' height
};
