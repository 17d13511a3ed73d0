// Settings window of the DSP-board driver: channel titles and input mode,
// the synchronisation of the next DMA recording, and the board's DAC and
// digital port driven at once. OK stores mode, titles and synchronisation.
#pragma once

#include "DriverIdentity.h"
#include "mNorvik_ISA.h"

#include <QDialog>

class IADC;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

class dlgNorvik_ISA : public QDialog {
    Q_OBJECT

public:
    dlgNorvik_ISA(NorvikState& state, const DriverIdentity& identity);
    ~dlgNorvik_ISA() override;

    // The driver object (kept while the form lives); fills the form.
    void SetADC(IADC* adc);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Load();
    void FillForm();
    void EnableLevelControls(bool on);
    void UpdateLevelText();
    void FillChannelList();
    void RenameChannelList();
    void ShowOutputBits();
    void SaveForm();
    void PortClick(int index);
    void DacChanged(bool settled);
    std::uint8_t OutputByte() const;

    NorvikState& s_;
    const DriverIdentity& identity_;
    IADC* adc_ = nullptr;
    QStringList Titles;
    std::int16_t dacShown_ = 0;
    bool askingTitle_ = false;

    QLabel *lblVersion, *lblPort, *Label1, *lblCh, *lblSRange, *lblSLevel;
    QGroupBox *frCh, *frSynchro, *frDAC, *frDPort;
    QRadioButton* optMode[2];
    QComboBox *cboCh, *cboSynchro, *cboSRange;
    QLineEdit *txtTitle, *txtSynchro, *txtDAC;
    QRadioButton* optSType[2];
    QLabel* imgSType[2];
    QSlider *scSynchro, *scDAC;
    QLabel* lblVolt[2];
    QPushButton *cmdDacOff, *cmdOk, *cmdCancel, *cmdHelp;
    QPushButton* cmdPort[2];
    QCheckBox* chkIn[8];
    QCheckBox* chkOut[8];
    QLabel* lblBit[8];
    QLineEdit* txtPort[2];
};

// "0Ah": the byte in upper-case hexadecimal, two digits, then "h".
QString HexByteText(std::uint8_t value);
// A number in the user's locale, then " V".
QString VoltText(double volts);
