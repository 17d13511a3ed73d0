/*
 * Shows one Display preview per colour scheme, each under its own radio button. Each preview is
 * painted while the global DisplayStyle is switched to its scheme. Ok applies the checked style
 * and repaints the main window's meters. Close puts back the style that was in force when the
 * dialog opened.
 */
#include "dlgDisplay.h"

#include "Display.h"
#include "FramePlacement.h"
#include "frmMain.h"
#include "mDisplay.h"

#include <QPushButton>
#include <QRadioButton>

namespace panelmeter {

dlgDisplay::dlgDisplay(frmMain& window) : QDialog(&window), window_(window) {
    setObjectName(QStringLiteral("dlgDisplay"));
    setWindowTitle(QStringLiteral("Display Style"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setFixedSize(193, 270);
    // Over the main window, title bar and all on the screen.
    CentreWindowOver(this, &window);
    const char* captions[] = {"&LCD", "&Green Led", "&Red Led"};
    const int optionTops[] = {4, 84, 162};
    const int displayTops[] = {20, 100, 178};
    remembered_ = DisplayStyle;
    for (int i = 0; i < 3; ++i) {
        optDisplay[i] = new QRadioButton(QLatin1String(captions[i]), this);
        optDisplay[i]->setObjectName(QStringLiteral("optDisplay%1").arg(i));
        optDisplay[i]->move(6, optionTops[i] - 2);
        // Because SetDisplayColors runs before the Display is built and repainted, preview i gets
        // the colours of style i.
        DisplayStyle = std::int16_t(i);
        SetDisplayColors();
        ucDisplay[i] = new Display(this);
        ucDisplay[i]->ChangeDisplay();
        ucDisplay[i]->SetDecimalDot(2);
        // At two decimals the dot sits on cell 3.
        ucDisplay[i]->SetValue(-1.8888f);
        ucDisplay[i]->move((width() - Display::Width) / 2, displayTops[i]);
    }
    // A remembered style outside 0..2 checks the first option instead.
    optDisplay[remembered_ >= 0 && remembered_ <= 2 ? remembered_ : 0]->setChecked(true);
    // The global style is restored before the dialog is shown, so only Ok changes it.
    DisplayStyle = remembered_;
    SetDisplayColors();

    cmdOk = new QPushButton(QStringLiteral("Ok"), this);
    cmdOk->setGeometry(6, 240, 75, 25);
    cmdOk->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Close"), this);
    cmdCancel->setGeometry(114, 242, 71, 23);
    connect(cmdOk, &QPushButton::clicked, this, &dlgDisplay::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        DisplayStyle = remembered_;
        reject();
    });
}

void dlgDisplay::cmdOk_Click() {
    const std::int16_t chosen = optDisplay[1]->isChecked() ? 1 : optDisplay[2]->isChecked() ? 2 : 0;
    DisplayStyle = chosen;
    // SetDisplayColors and the main-window repaint run only when the style actually changed.
    if (chosen != remembered_) {
        SetDisplayColors();
        window_.UpdateDisplay();
    }
    accept();
}

}  // namespace panelmeter
