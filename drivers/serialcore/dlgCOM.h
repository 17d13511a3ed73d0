// The serial settings dialog of Heron and Egret: port (and the device it
// stands for), the line settings (shown, not changeable), flow control, the
// receive threshold, DTR and RTS (applied at once), the input lines and the
// test mode. It works on the serial state directly; the next start uses
// and saves what OK leaves there.
#pragma once

#include "mSerial.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

class dlgCOM : public QDialog {
public:
    // caption: the form's caption as the driver wants it shown.
    dlgCOM(SerialState& state, const QString& caption);

    QComboBox* cboPort;
    QComboBox* cboDevice;
    QComboBox* cboSpeed;
    QComboBox* cboDataBits;
    QComboBox* cboParity;
    QComboBox* cboStopBits;
    QRadioButton* optFlow[4];
    QComboBox* cboRThreshold;
    QCheckBox* chkDTR;
    QCheckBox* chkRTS;
    QCheckBox* chkCTS;
    QCheckBox* chkDSR;
    QCheckBox* chkDCD;
    QCheckBox* chkTest;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillSettings();
    void UpdateLineStates();
    void chkDTR_Click();
    void chkRTS_Click();
    void cmdOK_Click();

    SerialState& state_;
    QButtonGroup* flowGroup_;
};
