// Settings window of the Osprey driver: channel titles (when the board was
// found) and the range, shown for the polarity the board reported.
#pragma once

#include "cPortSetupForm.h"

class Osprey;

class dlgOsprey : public cPortSetupForm {
    Q_OBJECT

public:
    explicit dlgOsprey(Osprey& driver);
    ~dlgOsprey() override;

protected:
    void SaveForm() override;

private:
    Osprey& driver_;
    QLabel *lblMode, *lblPort;
};
