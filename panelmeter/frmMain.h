// Panelmeter's window: two channel meters read on demand or every 100 ms,
// a toolbar for the converter, its settings, the readings and the display
// style, and a status line.
#pragma once

#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>

class QLabel;
class ucToolBar;

namespace panelmeter {

class ucChannel;

class frmMain : public QWidget {
    Q_OBJECT

public:
    static constexpr int ClientWidth = 340;  // wider than designed: the labels' fonts are
    static constexpr int MeterHeight = 61;

    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    void UpdateDisplay();
    void UpdateADC();
    void Activate();

    void ucToolBar_ButtonClick(std::int16_t ButtonIndex);
    void ucToolBar_ButtonMouseOver(std::int16_t ButtonIndex);
    void tmrGet_Timer();

    ucToolBar* ToolBar = nullptr;
    std::array<ucChannel*, 2> Channels{};
    QLabel* lblStatus = nullptr;
    QTimer tmrGet;
    std::array<QPixmap, 2> imgStart;
    bool Monitoring = false;
    // Readings taken so far, and whether one is running (a slow driver that
    // lets events through must not get a second one on top).
    int Readings = 0;
    bool Reading = false;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void GetValues();
    void SetButtonEnabled(std::int16_t index, bool enabled);
    void Unload();

    bool activated_ = false;
    bool unloaded_ = false;
};

}  // namespace panelmeter
