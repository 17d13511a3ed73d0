// Settings window of the Harrier driver: channel titles, the range and the
// differential input mode, stored by OK through the driver's properties.
#pragma once

#include "cPortSetupForm.h"

class Harrier;
class QCheckBox;

class dlgHarrier : public cPortSetupForm {
    Q_OBJECT

public:
    explicit dlgHarrier(Harrier& driver);
    ~dlgHarrier() override;

protected:
    void SaveForm() override;

private:
    int ListedChannels() const;

    Harrier& driver_;
    QCheckBox* chkMode;
};
