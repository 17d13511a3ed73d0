// What the settings forms of the DSP boards and the Falcon share: the
// driver version and base port, channel titles with the input mode, and
// the board's DAC and digital port, driven at once. Each driver's form says
// how the board is reached and what OK stores, and may add frames.
#pragma once

#include "cChannelTitles.h"

#include <QDialog>
#include <QStringList>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

class cBoardSetupForm : public QDialog {
    Q_OBJECT

public:
    explicit cBoardSetupForm(const QString& objectName);

protected:
    // What the form shows of the driver when it is filled.
    struct BoardFacts {
        QString name;
        QString version;  // "major.minor.revision"
        bool detected = false;
        std::int16_t basePort = 0;
        std::int16_t dac = 0;
        std::uint8_t digitalOut = 0;
        std::int32_t mode = 0;
        QStringList titles;  // one per channel
        QString helpFile;
    };
    // The board, reached by the driver's own procedures.
    virtual std::uint8_t ReadInputPort() = 0;
    virtual void WriteOutputPort(std::uint8_t value) = 0;
    // The DAC code the board holds, and a new one.
    virtual std::int16_t DacOnBoard() = 0;
    virtual void WriteDacCode(std::int16_t code) = 0;
    // OK: store the form (mode and Titles, and what the driver's form adds).
    virtual void SaveForm() = 0;

    void FillBoardPart(const BoardFacts& facts);
    // The input mode chosen (1 for "17-32").
    std::int32_t ChosenMode() const;

    cChannelTitles* titles_;
    QString helpFile_;
    QGridLayout* grid;
    QLabel *lblVersion, *lblPort, *Label1, *lblCh;
    QGroupBox *frCh, *frDAC, *frDPort;
    QRadioButton* optMode[2];
    QComboBox* cboCh;
    QLineEdit *txtTitle, *txtDAC;
    QSlider* scDAC;
    QLabel* lblVolt[2];
    QPushButton *cmdDacOff, *cmdOk, *cmdCancel, *cmdHelp;
    QPushButton* cmdPort[2];
    QCheckBox* chkIn[8];
    QCheckBox* chkOut[8];
    QLabel* lblBit[8];
    QLineEdit* txtPort[2];

private:
    // A volt value typed into the DAC box goes to the slider (and so to the
    // board); one outside the DAC's range is refused with a message under
    // the board's name and the box gets the focus with its text selected.
    // OK (fromOk) tells each time; leaving the box tells once, until the
    // text changes. False when refused.
    bool ApplyDacText(bool fromOk);
    void ShowOutputBits(std::uint8_t value);
    void PortClick(int index);
    void DacChanged(bool settled);
    std::uint8_t OutputByte() const;

    bool asking_ = false;
    QString boardName_;
    QString refusedText_;  // the DAC text last refused, until it changes
};

// The DAC's full scale in volts (400 codes a volt).
inline constexpr double DacFullScale = 5.12;

// "0Ah": the byte in upper-case hexadecimal, two digits, then "h".
QString HexByteText(std::uint8_t value);
// A number in the user's locale, then " V".
QString VoltText(double volts);
// Names a widget for the forms' tests and returns it.
template <class T>
T* Named(T* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}
