/*
 * Builds the board's settings window on the port setup form. It shows the mode and port, lists the
 * ranges for the reported polarity and, when the board was found, the channel titles; SaveForm
 * sends them back. AddRef here and Release in the destructor hold the driver while the dialog
 * lives.
 */
#include "dlgOsprey.h"

#include "Osprey.h"
#include "cBoardSetupForm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

dlgOsprey::dlgOsprey(Osprey& driver) : cPortSetupForm("dlgOsprey"), driver_(driver) {
    driver_.AddRef();
    lblMode = Named(new QLabel(frHardware), "lblMode");
    lblPort = Named(new QLabel(frHardware), "lblPort");
    hardware->addWidget(lblMode, 1, 0, 1, 2);
    hardware->addWidget(lblPort, 2, 0, 1, 2);
    BSTR name = nullptr;
    driver_.get_ADCName(&name);
    setWindowTitle(QStringFromBstr(name) + " setup");
    SysFreeString(name);

    const std::int32_t mode = driver_.Mode();
    std::int32_t r = driver_.Range();
    lblMode->setText(mode == 0 ? "Bipolar mode" : "Unnipolar mode");
    const QStringList ranges = OspreyRangeTexts(mode);
    cboRange->addItems(ranges);
    // A stored range beyond the list, such as range 4 with four unipolar items, shows as the
    // first.
    if (r < 0 || r >= ranges.size()) r = 0;
    cboRange->setCurrentIndex(r);
    const OspreyState& s = driver_.Device();
    if (s.Detected) {
        // The base port is shown in upper-case hex: 0x300 gives "Port: 300h".
        lblPort->setText("Port: " + QString::number(std::uint16_t(s.BasePort), 16).toUpper() + "h");
        QStringList titles;
        for (std::int16_t i = 0; i < s.ChannelsCount; ++i) titles << driver_.ChannelName(i);
        titles_->Fill(titles, 0);
    } else {
        lblPort->setText("Port: Not Detected");
        cboCh->setEnabled(false);
        txtTitle->setEnabled(false);
    }
}

dlgOsprey::~dlgOsprey() { driver_.Release(); }

void dlgOsprey::SaveForm() {
    // An empty list gives index -1, which is sent as 0.
    driver_.SetRange(std::max(cboRange->currentIndex(), 0));
    // Titles are saved only when the board was found, just as they were only filled in then.
    if (!driver_.Device().Detected) return;
    for (int i = 0; i < titles_->Titles.size(); ++i) driver_.SetChannelName(std::int16_t(i), titles_->Titles[i]);
}
