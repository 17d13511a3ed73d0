// The custom-rate dialog: the user types a sampling rate per second or per
// minute and gets it back in Hz.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class dlgRate : public QDialog {
    Q_OBJECT

public:
    explicit dlgRate(QWidget* parent = nullptr);

    // Shows the dialog modally starting at sNewRate (Hz). Afterwards sNewRate
    // holds the accepted rate after OK, else its starting value. ADCMax true
    // limits the rate to the converter's range.
    static void GetCustomRate(float& sNewRate, bool ADCMax, QWidget* owner = nullptr);

    QLabel* lblRate = nullptr;
    QLineEdit* txtRate = nullptr;
    QRadioButton* optTime[2] = {nullptr, nullptr};  // 0 "Hz", 1 "/min"
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

    float Rate = 0;       // the rate being edited, Hz
    bool ADCMax = false;  // the converter's range applies

    // Puts the starting rate into the controls.
    void ShowRate(float rate);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cmdOk_Click();
    void RefuseEntry();
};
