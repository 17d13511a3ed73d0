// The zoom view: one converter channel of the current block enlarged, up to
// 100 pixels a sample and 1 kV to 1 mV a division, scrolled in time and
// shifted vertically; the mouse reads out samples and measures differences.
// It changes nothing in the document.
#pragma once

#include "AnalysisFrame.h"
#include "anlZoomRender.h"
#include "anlZoomState.h"

#include <array>
#include <cstdint>

class MenuButton;
class QAction;
class QLabel;
class QMenu;
class QRadioButton;
class QScrollBar;
class anlZoomBox;

class anlZoom : public AnalysisFrame {
    Q_OBJECT

public:
    explicit anlZoom(QWidget* parent = nullptr);
    ~anlZoom() override;

    // A new window on the current block, shown modally and released when it closes.
    static void Open(QWidget* owner);

    QLabel* imgCh = nullptr;
    QWidget* tbScale = nullptr;
    QLabel* lblTime = nullptr;
    QLabel* lblVoltage = nullptr;
    std::array<QRadioButton*, 16> optCh{};
    anlZoomBox* pbScale = nullptr;
    anlZoomBox* pbGraph = nullptr;
    QScrollBar* scScale = nullptr;
    anlZoomBox* pbTime = nullptr;
    MenuButton* btnTZoom = nullptr;
    QScrollBar* scTime = nullptr;
    QWidget* tbTime = nullptr;

    QMenu* mnuCh = nullptr;
    QMenu* mnnuScale = nullptr;
    std::array<QAction*, 19> mnuDiv{};
    std::array<QAction*, 2> mnuZoom{};
    QAction* mnuZero = nullptr;
    QMenu* mnuTime = nullptr;
    std::array<QAction*, 7> mnuTScale{};

    ZoomState State;
    bool SettingScroll = false;

    // The point marker, and the measurement's two ends (sample 0: none).
    std::int32_t MarkerSample = 0, MarkerX = 0, MarkerY = 0;
    std::int32_t AnchorSample = 0, AnchorX = 0, AnchorY = 0;
    std::int32_t EndSample = 0, EndX = 0, EndY = 0;

    void LayoutControls() override;
    void ChangeDivision(std::int32_t step);
    void ShiftBaseline(float delta);
    void UpdateZoomScaleScroll(bool keepPosition);
    void UpdateZoomTimeScroll(bool keepPosition);
    void RedrawZoom(bool withTime);
    void DrawZoomScale();
    void ShowPointValues(std::int32_t x, std::int32_t y);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InitZoomControls();
    void LoadZoomView();
    void SetBaseline();
    void SelectChannel(std::int16_t channel);
    void SelectTimeScale(std::int16_t step);
    void SetScrollBars();
    void scScale_Change();
    void scTime_Change();
    void pbGraph_Resize();
    void pbGraph_MouseDown(Qt::MouseButton button, QPoint at);
    void pbGraph_MouseMove(Qt::MouseButtons buttons, QPoint at);
    void pbGraph_MouseUp(QPoint at);
    void RemoveMarker();
    void imgCh_MouseDown();
    void btnTZoom_MouseDown(Qt::MouseButton button);

    ZoomCurveBuffers buffers_;
    QRect graphFrame_, scaleFrame_, timeFrame_;
};
