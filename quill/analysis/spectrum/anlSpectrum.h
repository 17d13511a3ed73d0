// The spectrum window: amplitude spectra of the channels of the selection
// (else of the current block), their plot with scales and a readout under the
// mouse, the maxima, the spectrum as text or picture, and Convert to Block.
#pragma once

#include "AnalysisFrame.h"
#include "anlSpectrumData.h"
#include "anlSpectrumPlot.h"

#include <array>
#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QScrollBar;

class anlSpectrum : public AnalysisFrame {
    Q_OBJECT

public:
    // blocksAppend appends LoadDocument's blocks to the document (the main
    // window's BlocksAppend).
    explicit anlSpectrum(QWidget* parent = nullptr, std::function<void()> blocksAppend = {});
    ~anlSpectrum() override;

    // A new window, shown modally and released when it closes.
    static void Open(std::function<void()> blocksAppend);

    QMenuBar* menuBar = nullptr;
    QAction* mnuConvert = nullptr;
    QAction* mnuSave = nullptr;
    QAction* mnuClose = nullptr;
    QAction* mnuCopyData = nullptr;
    QAction* mnuCopyImg = nullptr;
    QMenu* mnuScale = nullptr;
    std::array<QAction*, 19> mnuDiv{};
    QListWidget* lstCh = nullptr;
    QComboBox* cboFFT = nullptr;
    QLabel* lblFFT = nullptr;
    QPlainTextEdit* txtValues = nullptr;
    QWidget* pbGraph = nullptr;
    QScrollBar* scScale = nullptr;
    QScrollBar* scTime = nullptr;
    QLabel* imgScale = nullptr;

    // Width of the column of the channel list, the FFT size and the values.
    int ListWidth = 120;
    anlSpectrumData Data;
    anlSpectrumPlot Plot;
    bool Tracking = false;
    bool MarkersShown = false;
    std::array<bool, DocumentChannels> MarkerDrawn{};
    std::int32_t MarkX = 0;
    std::array<std::int32_t, DocumentChannels> MarkY{};
    // The maxima text, which the readout puts back.
    QString ValuesTag;

    // What the box shows: the persistent picture with the markers on it.
    const QImage& Screen() const { return screen_; }

    void DrawSpectrum();
    void ChangeDivStep(std::int32_t step);
    void ShowMaxima();
    void ShowReadout(std::int32_t x, std::int32_t y);
    // Fits the scale to the current graph's channel and redraws.
    void Form_Activate();
    void ConvertToBlock();
    void SaveAs();
    void CopyData();

protected:
    void LayoutControls() override;
    QImage GraphPicture() const override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InitSpectrumControls();
    void LoadSpectrumInput();
    void FrequencyScrollSetUp();
    void cboFFT_Click(int index);
    void lstCh_ItemCheck(QListWidgetItem* item);
    void mnuDiv_Click(int index);
    void imgScale_MouseDown();
    void RepaintGraph();
    void XorMarker(std::int32_t x, std::int32_t y);
    void SetValues(const QString& text);
    // Saves one file through a temporary file; false with the reason.
    bool WriteFile(const QString& path, bool picture, QString& error, int& number) const;

    std::function<void()> blocksAppend_;
    QWidget* client_ = nullptr;
    QImage screen_;
};
