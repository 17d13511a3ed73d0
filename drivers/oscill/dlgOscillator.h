// Settings window of the signal generator: edits a working copy of the
// resolution and of the eight channels' waveform, amplitude, frequency and
// phase, previews one period, and hands the copy to the driver on OK.
#pragma once

#include "cSetupDialog.h"
#include "mOscillator.h"

#include <QPixmap>
#include <QPoint>
#include <QVector>

#include <vector>

class QAbstractSlider;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollBar;
class QSlider;
struct DriverState;

class dlgOscillator : public cSetupDialog {
    Q_OBJECT

public:
    // Makes one run-time slider inside parent; null when none can be made,
    // and the design-time scroll bars then stay in use.
    using SliderFactory = QSlider* (*)(QWidget* parent);
    static SliderFactory CreateSlider;

    // Edits the generator whose per-process state is `state`.
    dlgOscillator(const QString& caption, DriverState& state);

    // Builds the list line of channel iShowCh and adds it (fAdd) or replaces it.
    void ShowChParam(int iShowCh, bool fAdd = false);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool CreateSliders();
    void ReadDriverParams();
    void ShowChannel();
    void ShowAmpRange();
    void ShowAmplitude(int a);
    int GetAmplitudePos() const;
    void ShowRate(float f);
    float GetRate() const;
    int GetRatePos() const;
    void SetRatePos(int position);
    void ShowPhase(int position);
    int GetPhasePos() const;
    bool CheckRange(QLineEdit* box, double min, double max);
    void DrawFunctionGrid();
    void DrawFunction();
    void FillSetList();
    void ApplyChParams();

    QAbstractSlider* AmplitudeControl() const;
    QAbstractSlider* RateControl() const;
    QAbstractSlider* PhaseControl() const;
    void ConnectControl(QAbstractSlider* control, void (dlgOscillator::*change)(), void (dlgOscillator::*scroll)());

    void cboBits_Click();
    void lstCh_Click();
    void cboFunction_Click();
    void cmdSet_Click();
    void cmdOk_Click();
    void Amplitude_Change();
    void Amplitude_Scroll();
    void Rate_Change();
    void Rate_Scroll();
    void Phase_Change();
    void Phase_Scroll();
    // Enter, Esc and focus loss of a text box.
    bool ApplyText(QLineEdit* box);
    void LeaveText(QLineEdit* box);
    bool Validate(QLineEdit* box);

    DriverState& state_;
    std::vector<ChParam> WorkParams;
    int WorkBits = 12;
    std::int16_t CurCh = 0;
    bool Updating = false;
    bool SlidersOn = false;
    int CenterX = 0;
    int CenterY = 0;
    QVector<QPoint> FunctionPoints;
    QString ChLine;
    QPixmap grid_;           // the preview's background picture
    bool validating_ = false;  // a range message is up

    QLabel* lblBits;
    QComboBox* cboBits;
    QLabel* lblCh;
    QListWidget* lstCh;
    QComboBox* cboSet;
    QPushButton* cmdSet;
    QLabel* pbFunction;
    QGroupBox* frCh;
    QLabel* lblFunction;
    QComboBox* cboFunction;
    QLabel* lblAmplitude;
    QLineEdit* txtAmplitude;
    QLabel* lblAmpRange;
    QScrollBar* scAmplitude;
    QLabel* lblRate;
    QLineEdit* txtRate;
    QLabel* lblX;
    QComboBox* cboRate;
    QScrollBar* scRate;
    QLabel* lblPhase;
    QLineEdit* txtPhase;
    QLabel* lblPhaseRange;
    QScrollBar* scPhase;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;
    QSlider* ctlAmplitude = nullptr;
    QSlider* ctlRate = nullptr;
    QSlider* ctlPhase = nullptr;
};
