// Settings window of the mouse-position driver: it only tells which pointing
// device the system has.
#pragma once

#include "cSetupDialog.h"

class QLabel;
class QPushButton;

class dlgCursor_XY : public cSetupDialog {
    Q_OBJECT

public:
    explicit dlgCursor_XY(const QString& caption);

private:
    QLabel* lblMouse;
    QPushButton* OKButton;
};
