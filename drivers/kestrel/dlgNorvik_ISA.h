// Settings window of the DSP-board driver: the board form (titles, input
// mode, DAC and digital port) and the synchronisation of the next DMA
// recording. OK stores mode, titles and synchronisation.
#pragma once

#include "DriverIdentity.h"
#include "cBoardSetupForm.h"
#include "mNorvik_ISA.h"

class IADC;

class dlgNorvik_ISA : public cBoardSetupForm {
    Q_OBJECT

public:
    dlgNorvik_ISA(NorvikState& state, const DriverIdentity& identity);
    ~dlgNorvik_ISA() override;

    // The driver object (kept while the form lives); fills the form.
    void SetADC(IADC* adc);

protected:
    std::uint8_t ReadInputPort() override { return ReadDigitalInput(s_); }
    void WriteOutputPort(std::uint8_t value) override { WriteDigitalOutput(s_, value); }
    std::int16_t DacOnBoard() override { return s_.DacValue; }
    void WriteDacCode(std::int16_t code) override { WriteDac(s_, code); }
    void SaveForm() override;

private:
    void FillSynchro();
    void EnableLevelControls(bool on);
    void UpdateLevelText();

    NorvikState& s_;
    const DriverIdentity& identity_;
    IADC* adc_ = nullptr;

    QGroupBox* frSynchro;
    QComboBox *cboSynchro, *cboSRange;
    QRadioButton* optSType[2];
    QLabel* imgSType[2];
    QLabel *lblSRange, *lblSLevel;
    QSlider* scSynchro;
    QLineEdit* txtSynchro;
};
