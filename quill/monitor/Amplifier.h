// The live monitor ("Input Amplifier"): one converter channel read with
// GetChannel as fast as the driver answers, drawn as a sweep with a scale,
// a smoothed reading and the extremes; range, inversion and offset of the
// channel can be tried and applied to the document's channel record.
#pragma once

#include "AmplifierState.h"

#include <QColor>
#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QList>

#include <array>
#include <cstdint>
#include <vector>

class PictureBox;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollBar;
class QSlider;
class QTimer;
class QToolBar;

class Amplifier : public QDialog {
    Q_OBJECT

public:
    explicit Amplifier(QWidget* parent = nullptr);
    ~Amplifier() override;

    // Builds the window on first use, selects the channel and arms the start
    // of the monitor; the caller then shows the window modally.
    void ShowChannel(std::int16_t& ch);
    // Ends the monitor after its current pass.
    void StopRecord();
    // The main window's command: the monitor of channel ch, modal, until closed.
    static void Open(QWidget* owner, std::int16_t ch);

    // One pass of the monitor: a reading unless paused, then the graph.
    void MonitorPass();

    AmplifierState State;
    bool Running = false;
    bool Paused = false;
    bool FixedChart = false;
    bool FillMode = false;
    bool OffsetOn = false;
    bool EventGuard = false;
    std::int32_t DragY = 0;
    std::int32_t GridTop = 0;

    // Controls, by the names the window's handlers use.
    PictureBox* pbGraph = nullptr;
    PictureBox* pbScale = nullptr;
    QScrollBar* scScale = nullptr;
    QLabel* imgScale = nullptr;
    QLabel* imgChDn = nullptr;
    QLabel* lblChannel = nullptr;
    QLabel* lblAmp = nullptr;
    QLabel* lblMax = nullptr;
    QLabel* lblMin = nullptr;
    QLabel* lblRange = nullptr;
    QComboBox* cboRange = nullptr;
    QCheckBox* chkInvert = nullptr;
    QCheckBox* chkOffset = nullptr;
    QLineEdit* txtOffset = nullptr;
    QSlider* slOffset = nullptr;
    QCheckBox* chkAutoScale = nullptr;
    QToolBar* tbGraph = nullptr;
    std::array<QAction*, 13> tbButtons{};  // by button index; separators stay null
    QPushButton* cmdApply = nullptr;
    QPushButton* cmdCancel = nullptr;
    QTimer* tmrStart = nullptr;
    QTimer* tmrPass = nullptr;
    QMenu* mnuShowChannel = nullptr;
    std::vector<QAction*> mnuCh;
    QMenu* mnuChannel = nullptr;
    QMenu* mnuScale = nullptr;
    std::vector<QAction*> mnuDiv;
    std::array<QAction*, 2> mnuZoom{};
    QAction* mnuZero = nullptr;

    void SelectChannel(std::int16_t ch, bool forced);
    void ChangeScale(std::int32_t delta);
    void ShiftOffset(double delta);
    void FitScaleToSweep();
    void DrawTrace();
    void DrawScale();
    void UpdateReadings();
    void SetPaused(bool paused);
    void SetFixedChart(bool fixed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    // The scroll bars' range: positions are fractions of it.
    static constexpr int kScrollMax = 32000;
    // The driver's range index of channel ch (0 without a driver).
    static std::int16_t DriverRange(std::int16_t ch);

    // Construction (once per window).
    void Construct();
    void BuildLayout();
    void InitChannelMenus();
    void BuildToolbar();
    void BuildMenus();
    void PaintFrames();

    // The monitor loop.
    void StartMonitor();
    void EndMonitor();
    // The graph changed while no pass redraws it.
    void Redraw();
    bool HandleKey(int key, Qt::KeyboardModifiers modifiers);

    // Handlers of the controls.
    void ToolbarButton(int index);
    void ScaleMenu();
    void ChannelMenu();
    void DivisionChosen(int i);
    void AutoScaleClicked();
    void InvertClicked();
    void OffsetClicked();
    void SliderChanged();
    void OffsetEditStarts();
    void OffsetCommit();
    void OffsetStep(double codes);
    void RangeChanged();
    void ScrollChanged();
    void Apply();
    void Close();
    void GraphMouse(QMouseEvent* event, bool move);
    void ScaleMouse(QMouseEvent* event, bool move);

    bool constructed_ = false;
    bool ended_ = false;
    bool reportedFailure_ = false;
    bool editingOffset_ = false;
    QList<QIcon> toolImages_;
    QImage grid_;  // the shared grid in the graph's colours, tall enough for every phase
    QImage frames_;
    QColor face_;  // the window's plain background (its palette brush carries the frames)
};
