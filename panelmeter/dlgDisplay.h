// The display-style dialog: previews of the three colour schemes side by
// side, and the chosen one applied to the main window's meters.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>

class QPushButton;
class QRadioButton;

namespace panelmeter {

class Display;
class frmMain;

class dlgDisplay : public QDialog {
    Q_OBJECT

public:
    explicit dlgDisplay(frmMain& window);

    std::array<QRadioButton*, 3> optDisplay{};
    std::array<Display*, 3> ucDisplay{};
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

    void cmdOk_Click();

private:
    frmMain& window_;
    std::int16_t remembered_ = 0;
};

}  // namespace panelmeter
