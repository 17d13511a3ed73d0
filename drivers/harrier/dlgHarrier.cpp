/*
 * Harrier setup form. The constructor adds a differential-mode check box, fills the range list,
 * and loads all sixteen titles from the driver. SaveForm stores the mode, the range and only the
 * titles currently shown, each through the driver's setters.
 */
#include "dlgHarrier.h"

#include "Harrier.h"
#include "cBoardSetupForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>

dlgHarrier::dlgHarrier(Harrier& driver) : cPortSetupForm("dlgHarrier"), driver_(driver) {
    // This is balanced by the Release in the destructor.
    driver_.AddRef();
    chkMode = Named(new QCheckBox("&Differential  mode", frHardware), "chkMode");
    hardware->addWidget(chkMode, 1, 0, 1, 2);
    BSTR name = nullptr;
    driver_.get_ADCName(&name);
    setWindowTitle(QStringFromBstr(name) + " Setup");
    // The BSTR from get_ADCName is freed once it has been converted.
    SysFreeString(name);
    // The list order matches range indices 0..3, which HarrierUnitScale maps to 400, 800, 2000 and
    // 4000 counts per volt.
    for (const char* scale : {"5 V", "2,5 V", "1 V", "0,5 V"}) cboRange->addItem(QStringLiteral("\u00B1") + scale);
    chkMode->setChecked(driver_.Mode() == 1);
    cboRange->setCurrentIndex(driver_.Range());
    QStringList titles;
    for (std::int16_t i = 0; i < 16; ++i) titles << driver_.ChannelName(i);
    titles_->Titles = titles;
    titles_->Show(ListedChannels(), 0);
    // Clicking the box immediately re-shows 8 or 16 titles.
    connect(chkMode, &QCheckBox::clicked, this, [this] { titles_->Show(ListedChannels(), 0); });
}

dlgHarrier::~dlgHarrier() { driver_.Release(); }

int dlgHarrier::ListedChannels() const { return chkMode->isChecked() ? 8 : 16; }

void dlgHarrier::SaveForm() {
    driver_.SetMode(chkMode->isChecked() ? 1 : 0);
    // currentIndex returns -1 when nothing is selected, and that becomes range 0.
    driver_.SetRange(std::max(cboRange->currentIndex(), 0));
    // In differential mode only titles 0..7 are saved, so the stored titles 8..15 are left
    // untouched.
    for (int i = 0; i < ListedChannels(); ++i) driver_.SetChannelName(std::int16_t(i), titles_->Titles[i]);
}
