// The smaller settings form of the Osprey and Harrier drivers: a frame of
// channel titles and a frame of hardware settings (the range, and what each
// driver adds), with OK and Cancel.
#pragma once

#include "cChannelTitles.h"

#include <QDialog>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class cPortSetupForm : public QDialog {
    Q_OBJECT

public:
    explicit cPortSetupForm(const QString& objectName);

protected:
    // OK: store the form through the driver's properties.
    virtual void SaveForm() = 0;

    cChannelTitles* titles_;
    QGroupBox *frCh, *frHardware;
    QLabel *lblCh, *Label1, *lblRange;
    QComboBox *cboCh, *cboRange;
    QLineEdit* txtTitle;
    QGridLayout* hardware;  // rows 0.. of frHardware: the range first
    QPushButton *cmdOk, *cmdCancel;
};
