/*
 * Builds the shared board settings dialog in code and wires it. The mode options renumber the
 * channel chooser. The DAC slider and its volt box mirror each other, and the slider writes the
 * board through WriteDacCode. The port buttons read or write the digital port through the driver's
 * overrides. FillBoardPart fills the form from the driver's facts, and for a board not detected it
 * disables the DAC and port controls. OK closes the form only when the typed DAC value is
 * accepted, and it first calls SaveForm.
 */
#include "cBoardSetupForm.h"

#include "DialogService.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QUrl>

#include <algorithm>
#include <cmath>

QString HexByteText(std::uint8_t value) {
    // Field width 2 pads with '0'. For example, 10 gives "a", then "0a", then "0A", and the result
    // is "0Ah".
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper() + "h";
}

// 'g' with 6 significant digits: 5.1175 shows as "5.1175 V", and 0 as "0 V".
QString VoltText(double volts) { return QLocale().toString(volts, 'g', 6) + " V"; }

cBoardSetupForm::cBoardSetupForm(const QString& objectName) {
    setObjectName(objectName);
    setModal(true);
    lblVersion = Named(new QLabel("Driver version:", this), "lblVersion");
    lblPort = Named(new QLabel("Base Port:", this), "lblPort");

    frCh = Named(new QGroupBox("AD &Channels setting", this), "frCh");
    optMode[0] = Named(new QRadioButton("1-16", frCh), "optMode0");
    optMode[1] = Named(new QRadioButton("17-32", frCh), "optMode1");
    lblCh = Named(new QLabel("Channel:", frCh), "lblCh");
    cboCh = Named(new QComboBox(frCh), "cboCh");
    Label1 = Named(new QLabel("Title:", frCh), "Label1");
    txtTitle = Named(new QLineEdit("Input1", frCh), "txtTitle");
    titles_ = new cChannelTitles(cboCh, txtTitle, this);
    auto* chLayout = new QGridLayout(frCh);
    chLayout->addWidget(optMode[0], 0, 0);
    chLayout->addWidget(optMode[1], 0, 1);
    chLayout->addWidget(lblCh, 1, 0);
    chLayout->addWidget(cboCh, 1, 1);
    chLayout->addWidget(Label1, 2, 0);
    chLayout->addWidget(txtTitle, 2, 1);

    frDAC = Named(new QGroupBox("&DAC", this), "frDAC");
    scDAC = Named(new QSlider(Qt::Vertical, frDAC), "scDAC");
    // At 400 codes a volt, -2048 is -5.12 V and 2047 is 5.1175 V.
    scDAC->setRange(-2048, 2047);  // 2047 at the top
    txtDAC = Named(new QLineEdit("0,0 V", frDAC), "txtDAC");
    lblVolt[0] = Named(new QLabel("5 V", frDAC), "lblVolt0");
    lblVolt[1] = Named(new QLabel("-5 V", frDAC), "lblVolt1");
    cmdDacOff = Named(new QPushButton("Off", frDAC), "cmdDacOff");
    auto* dacLayout = new QGridLayout(frDAC);
    dacLayout->addWidget(scDAC, 0, 0, 3, 1);
    dacLayout->addWidget(lblVolt[0], 0, 1, Qt::AlignTop);
    dacLayout->addWidget(lblVolt[1], 2, 1, Qt::AlignBottom);
    dacLayout->addWidget(txtDAC, 3, 0, 1, 2);
    dacLayout->addWidget(cmdDacOff, 4, 0, 1, 2);

    frDPort = Named(new QGroupBox("Digital &Port", this), "frDPort");
    auto* portLayout = new QGridLayout(frDPort);
    cmdPort[0] = Named(new QPushButton("&In", frDPort), "cmdPort0");
    cmdPort[1] = Named(new QPushButton("&Out", frDPort), "cmdPort1");
    for (int i = 0; i < 8; ++i) {
        // Bit 0 goes to column 8 and bit 7 to column 1. Column 0 holds the In and Out buttons, and
        // column 9 holds the hex boxes.
        const int column = 8 - i;  // bit 0 is the rightmost column
        lblBit[i] = Named(new QLabel(QString::number(i + 1), frDPort), QString("lblBit%1").arg(i));
        chkIn[i] = Named(new QCheckBox(frDPort), QString("chkIn%1").arg(i));
        chkOut[i] = Named(new QCheckBox(frDPort), QString("chkOut%1").arg(i));
        // The input boxes only show what "In" read, so the mouse and the focus are kept off them.
        chkIn[i]->setAttribute(Qt::WA_TransparentForMouseEvents);
        chkIn[i]->setFocusPolicy(Qt::NoFocus);
        portLayout->addWidget(lblBit[i], 0, column, Qt::AlignHCenter);
        portLayout->addWidget(chkIn[i], 1, column, Qt::AlignHCenter);
        portLayout->addWidget(chkOut[i], 2, column, Qt::AlignHCenter);
        // Nothing is sent until "Out" is pressed.
        connect(chkOut[i], &QCheckBox::clicked, this, [this] { txtPort[1]->setText(HexByteText(OutputByte())); });
    }
    for (int i = 0; i < 2; ++i) {
        txtPort[i] = Named(new QLineEdit("00h", frDPort), QString("txtPort%1").arg(i));
        txtPort[i]->setReadOnly(true);
        txtPort[i]->setMaximumWidth(48);
        portLayout->addWidget(cmdPort[i], 1 + i, 0);
        portLayout->addWidget(txtPort[i], 1 + i, 9);
        connect(cmdPort[i], &QPushButton::clicked, this, [this, i] { PortClick(i); });
    }

    cmdOk = Named(new QPushButton("Ok", this), "cmdOk");
    cmdCancel = Named(new QPushButton("Cancel", this), "cmdCancel");
    cmdHelp = Named(new QPushButton("Help", this), "cmdHelp");
    cmdOk->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdHelp);

    grid = new QGridLayout(this);
    grid->addWidget(lblVersion, 0, 0);
    grid->addWidget(lblPort, 0, 1);
    grid->addWidget(frCh, 1, 0);
    grid->addWidget(frDPort, 2, 0);
    grid->addWidget(frDAC, 1, 2, 2, 1);
    grid->addLayout(buttons, 3, 0, 1, 3);
    // The dialog takes its layout's size and cannot be resized.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    for (QRadioButton* option : optMode)
        connect(option, &QRadioButton::clicked, this, [this] { titles_->Rename(ChosenMode() ? 16 : 0); });
    // During a drag the slider is down, so only the text follows. Keyboard moves and setValue
    // write the board at once, and the release writes the final value.
    connect(scDAC, &QSlider::valueChanged, this, [this] { DacChanged(!scDAC->isSliderDown()); });
    connect(scDAC, &QSlider::sliderReleased, this, [this] { DacChanged(true); });
    // The move to 0 passes through valueChanged, so the board gets code 0 unless it already holds
    // it.
    connect(cmdDacOff, &QPushButton::clicked, this, [this] { scDAC->setValue(0); });
    connect(txtDAC, &QLineEdit::editingFinished, this, [this] {
        // Cancel does not check what it throws away; a click on OK and Enter
        // in the box (which presses OK) leave the check to OK, so that one
        // move tells once.
        QWidget* next = QApplication::focusWidget();
        if (next != cmdCancel && next != cmdOk && next != txtDAC) ApplyDacText(false);
    });
    // Any edit forgets the refused text, so leaving the box after a change warns again.
    connect(txtDAC, &QLineEdit::textChanged, this, [this] { refusedText_.clear(); });
    connect(cmdOk, &QPushButton::clicked, this, [this] {
        // A DAC value typed but refused keeps the form open, and every OK says why.
        if (!ApplyDacText(true)) return;
        SaveForm();
        accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdHelp, &QPushButton::clicked, this, [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(helpFile_)); });
}

void cBoardSetupForm::FillBoardPart(const BoardFacts& facts) {
    setWindowTitle(facts.name + " Setup");
    boardName_ = facts.name;
    helpFile_ = facts.helpFile;
    // An empty help file name disables Help.
    cmdHelp->setEnabled(helpFile_.size() > 4);
    lblVersion->setText("Driver version: " + facts.version);
    lblVolt[0]->setText(VoltText(DacFullScale));
    lblVolt[1]->setText(VoltText(-DacFullScale));
    if (facts.detected) {
        // The base port is shown as its unsigned 16-bit value in hexadecimal; for example, 768
        // shows as "300h".
        lblPort->setText("Base Port: " + QString::number(std::uint16_t(facts.basePort), 16).toUpper() + "h");
        scDAC->setValue(facts.dac);
        // The code is shown in volts; for example, code 400 shows "1 V".
        txtDAC->setText(VoltText(facts.dac / 400.0));
        // The input port is read once, as the form is filled.
        PortClick(0);
        ShowOutputBits(facts.digitalOut);
    } else {
        lblPort->setText("Base Port: Not detected");
        for (QWidget* w : std::initializer_list<QWidget*>{frDAC, scDAC, frDPort, cmdPort[0], cmdPort[1]})
            w->setEnabled(false);
    }
    optMode[facts.mode == 0 ? 0 : 1]->setChecked(true);
    // Mode 1 numbers the chooser from Ch17.
    titles_->Fill(facts.titles, facts.mode == 0 ? 0 : 16);
}

std::int32_t cBoardSetupForm::ChosenMode() const { return optMode[1]->isChecked() ? 1 : 0; }

std::uint8_t cBoardSetupForm::OutputByte() const {
    std::uint8_t b = 0;
    for (int i = 0; i < 8; ++i)
        if (chkOut[i]->isChecked()) b |= std::uint8_t(1u << i);
    return b;
}

void cBoardSetupForm::ShowOutputBits(std::uint8_t value) {
    for (int i = 0; i < 8; ++i) chkOut[i]->setChecked((value >> i) & 1);
    txtPort[1]->setText(HexByteText(value));
}

void cBoardSetupForm::PortClick(int index) {
    if (index == 0) {
        const std::uint8_t b = ReadInputPort();
        for (int i = 0; i < 8; ++i) chkIn[i]->setChecked((b >> i) & 1);
        txtPort[0]->setText(HexByteText(b));
    } else {
        WriteOutputPort(OutputByte());
    }
}

bool cBoardSetupForm::ApplyDacText(bool fromOk) {
    // A call that comes while the refusal message is shown is turned away.
    if (asking_) return false;
    // With the DAC disabled, nothing typed can hold the form open.
    if (!frDAC->isEnabled()) return true;
    const QString shown = VoltText(scDAC->value() / 400.0);
    // An untouched box shows exactly the slider's own text and needs no parsing.
    if (txtDAC->text() == shown) return true;
    QString text = txtDAC->text().trimmed();
    if (text.endsWith('V', Qt::CaseInsensitive)) text.chop(1);
    text = text.trimmed();
    bool ok = false;
    // The user's locale is tried first; the C locale's reading is used only when that fails.
    double volts = QLocale().toDouble(text, &ok);
    if (!ok) volts = QLocale::c().toDouble(text, &ok);
    // The accepted range is -5.12 V to 5.12 V, both ends included; NaN and infinities are refused.
    if (!ok || !std::isfinite(volts) || volts < -DacFullScale || volts > DacFullScale) {
        // On leaving the box, the same refused text warns only once; OK warns every time.
        if (fromOk || txtDAC->text() != refusedText_) {
            asking_ = true;
            MsgBox("Please, set number in range from " + VoltText(-DacFullScale) + " to " + VoltText(DacFullScale) + "!",
                   MB_OK, boardName_, this);
            asking_ = false;
            refusedText_ = txtDAC->text();
        }
        // Back to the box, the value selected to be typed over.
        txtDAC->setFocus();
        txtDAC->selectAll();
        return false;
    }
    // The slider writes the board; its top code stands for the full scale.
    scDAC->setValue(int(std::clamp(std::lround(volts * 400), -2048L, 2047L)));
    txtDAC->setText(VoltText(scDAC->value() / 400.0));
    return true;
}

void cBoardSetupForm::DacChanged(bool settled) {
    // The board is written only when the slider's code differs from the code the board holds.
    const auto value = std::int16_t(scDAC->value());
    txtDAC->setText(VoltText(value / 400.0));
    // While the slider is dragged only the text follows; the output follows when it settles.
    if (settled && value != DacOnBoard()) WriteDacCode(value);
}
