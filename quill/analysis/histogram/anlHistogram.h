// The histogram window: how the values of one channel are distributed over
// the current block or the selection in it, as bars of a chosen bin width,
// a few statistics, and the counts as text to copy or save.
#pragma once

#include "AnalysisFrame.h"
#include "anlHistogramBins.h"
#include "anlHistogramPlot.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QScrollBar;
class anlHistogramBox;

class anlHistogram : public AnalysisFrame {
    Q_OBJECT

public:
    explicit anlHistogram(QWidget* parent = nullptr);
    ~anlHistogram() override;

    // A new window, shown modally and released when it closes.
    static void Open();

    QMenuBar* menuBar = nullptr;
    QMenu* mnuFile = nullptr;
    QAction* mnuSave = nullptr;
    QAction* mnuClose = nullptr;
    QMenu* mnuEdit = nullptr;
    QAction* mnuCopyData = nullptr;
    QAction* mnuCopyImg = nullptr;
    QMenu* mnuScaleY = nullptr;
    std::array<QAction*, 15> mnuDivY{};

    QListWidget* lstCh = nullptr;
    QLabel* lblRange = nullptr;
    QComboBox* cboRange = nullptr;
    QLabel* lblStat = nullptr;
    QPlainTextEdit* txtValue = nullptr;
    anlHistogramBox* pbGraph = nullptr;
    QLabel* imgScale = nullptr;
    QScrollBar* vscY = nullptr;

    std::int16_t ViewBlock = 0;
    std::int32_t RangeFirst = 1;
    std::int32_t RangeLast = 0;
    std::vector<HistChannel> HistChannels;
    int ChosenEntry = -1;
    std::int16_t WidestStep = 0;
    std::int16_t NarrowestStep = 18;
    std::int16_t IntervalStep = 7;
    HistogramBins Bins;
    std::unique_ptr<HistogramPlot> Plot;

    // The counts as text: heading and one line per bin.
    QString HistogramText() const;
    // The scale popup as a press on imgScale opens it.
    void ShowScaleMenu();
    // Choosing count-scale item 0..14, from the menu or the scroll bar.
    void mnuDivY_Click(int index);
    // Writes the counts (name ending in txt) or the picture (bmp); false with
    // the error shown when the file could not be written.
    bool SaveTo(const QString& fileName);

protected:
    void LayoutControls() override;
    QImage GraphPicture() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWindow();
    void LoadHistogramInput();
    void lstCh_Click();
    void cboRange_Click();
    void SetupIntervals();
    void ComputeBins();
    void DrawHistogram();
    void ChangeDivision(int step);
    void vscY_Scroll(int value);
    void pbGraph_MouseMove(int x, int y);
    void mnuSave_Click();
    QString ChosenTitle() const;
    QColor ChosenColour() const;

    QWidget* client_ = nullptr;
    QFrame* edge_ = nullptr;
};
