/*
 * Builds the serial port dialog over a SerialState, reading the port, line settings, handshaking
 * and status lines from it and writing them back on OK. The DTR and RTS checkboxes act on the
 * serial control at once, while port, settings, handshaking, threshold and test mode change only
 * in cmdOK_Click. The settings string keeps the order speed, parity letter, data bits, stop bits,
 * and FillSettings splits it in that same order.
 */
#include "dlgCOM.h"

#include "ComPortMap.h"
#include "DialogService.h"
#include "SimulatedLine.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Makes a named combo box owned by parent; enabled false gives a list that is shown but cannot be
// changed.
QComboBox* List(QWidget* parent, const char* name, const QStringList& items, bool enabled = true) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(items);
    box->setEnabled(enabled);
    return box;
}

QCheckBox* Check(QWidget* parent, const char* name, const QString& text, bool enabled = true) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setEnabled(enabled);
    return box;
}

}  // namespace

dlgCOM::dlgCOM(SerialState& state, const QString& caption) : state_(state) {
    setObjectName("dlgCOM");
    setWindowTitle(caption);
    setModal(true);
    // The control must exist before FillSettings, which reads its threshold and line states.
    CreateSerialControl(state_);

    QStringList ports;
    for (int i = 1; i <= 4; ++i) ports << "COM" + QString::number(i);
    cboPort = List(this, "cboPort", ports);
    cboDevice = List(this, "cboDevice", OfferedComDevices());
    cboDevice->setEditable(true);
    cboDevice->setMinimumContentsLength(16);
    // Speed, data bits, parity and stop bits are created disabled, so they only show the stored
    // settings.
    cboSpeed = List(this, "cboSpeed",
                    {"110", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200", "28800", "38400",
                     "56000", "57600", "115200", "128000", "256000"},
                    false);
    cboDataBits = List(this, "cboDataBits", {"4", "5", "6", "7", "8"}, false);
    cboParity = List(this, "cboParity", {"Even", "Odd", "None", "Mark", "Space"}, false);
    cboStopBits = List(this, "cboStopBits", {"1", "1.5", "2"}, false);

    auto* top = new QGridLayout;
    auto* label1 = new QLabel("&Port:", this);
    label1->setBuddy(cboPort);
    auto* labelDevice = new QLabel("De&vice:", this);
    labelDevice->setBuddy(cboDevice);
    top->addWidget(label1, 0, 0);
    top->addWidget(cboPort, 0, 1);
    top->addWidget(labelDevice, 0, 2);
    top->addWidget(cboDevice, 0, 3);

    auto* fraConnection = new QGroupBox("Connection Preferences", this);
    fraConnection->setObjectName("fraConnection");
    auto* connection = new QGridLayout(fraConnection);
    const char* labels[] = {"&Speed:", "&Data Bits:", "&Parity:", "&Stop Bits:"};
    QComboBox* lists[] = {cboSpeed, cboDataBits, cboParity, cboStopBits};
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(labels[i], fraConnection);
        label->setBuddy(lists[i]);
        connection->addWidget(label, i, 0);
        connection->addWidget(lists[i], i, 1);
    }

    auto* frFlow = new QGroupBox("&Flow Control", this);
    frFlow->setObjectName("frFlow");
    auto* flow = new QVBoxLayout(frFlow);
    flowGroup_ = new QButtonGroup(this);
    const char* flows[] = {"None", "Xon/Xoff", "RTS", "RTSXon/Xoff"};
    for (int i = 0; i < 4; ++i) {
        optFlow[i] = new QRadioButton(flows[i], frFlow);
        optFlow[i]->setObjectName(QString("optFlow%1").arg(i));
        flowGroup_->addButton(optFlow[i], i);
        flow->addWidget(optFlow[i]);
    }
    // None starts checked, so a stored handshaking outside 0..3 still leaves one choice selected.
    optFlow[0]->setChecked(true);
    cboRThreshold = List(this, "cboRThreshold", {});
    cboRThreshold->setEditable(true);
    auto* lblRThreshold = new QLabel("RThreshold:", this);
    lblRThreshold->setObjectName("lblRThreshold");
    auto* threshold = new QHBoxLayout;
    threshold->addWidget(lblRThreshold);
    threshold->addWidget(cboRThreshold);
    flow->addLayout(threshold);

    auto* frStatus = new QGroupBox("Status Lines", this);
    frStatus->setObjectName("frStatus");
    auto* status = new QHBoxLayout(frStatus);
    chkDTR = Check(frStatus, "chkDTR", "DTR");
    chkRTS = Check(frStatus, "chkRTS", "RTS");
    // CTS, DSR and DCD are inputs and only mirror the control's line states.
    chkCTS = Check(frStatus, "chkCTS", "CTS", false);
    chkDSR = Check(frStatus, "chkDSR", "DSR", false);
    chkDCD = Check(frStatus, "chkDCD", "DCD", false);
    for (QCheckBox* box : {chkDTR, chkRTS, chkCTS, chkDSR, chkDCD}) status->addWidget(box);
    chkTest = Check(this, "chkTest", "Test Mode (NullModem Connection)");

    cmdOK = new QPushButton("OK", this);
    cmdOK->setObjectName("cmdOK");
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton("Cancel", this);
    cmdCancel->setObjectName("cmdCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto* middle = new QHBoxLayout;
    middle->addWidget(fraConnection);
    middle->addWidget(frFlow);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle);
    layout->addWidget(frStatus);
    layout->addWidget(chkTest);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Clicks (not programmatic changes) apply the lines, as FillSettings
    // applies them itself.
    connect(chkDTR, &QCheckBox::clicked, this, [this] { chkDTR_Click(); });
    connect(chkRTS, &QCheckBox::clicked, this, [this] { chkRTS_Click(); });
    connect(cboPort, &QComboBox::currentIndexChanged, this,
            [this](int index) { cboDevice->setCurrentText(ComPortDevice(index + 1)); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    FillSettings();
}

void dlgCOM::FillSettings() {
    cboPort->setCurrentIndex(state_.Port - 1);
    cboDevice->setCurrentText(ComPortDevice(state_.Port));
    const QStringList parts = state_.Settings.split(',');
    auto select = [](QComboBox* box, const QString& text) { box->setCurrentIndex(box->findText(text)); };
    // Example: Settings "9600,n,8,1" select speed 9600, parity None by its first letter, 8 data
    // bits and 1 stop bit; a part not in its list gives findText -1 and leaves that box empty.
    select(cboSpeed, parts.value(0));
    // Parity starts unselected, so a letter matching no item leaves it empty.
    cboParity->setCurrentIndex(-1);
    for (int i = 0; i < cboParity->count(); ++i)
        if (!parts.value(1).isEmpty() && cboParity->itemText(i).left(1).toLower() == parts.value(1).toLower())
            cboParity->setCurrentIndex(i);
    select(cboDataBits, parts.value(2));
    select(cboStopBits, parts.value(3));
    if (state_.Handshaking >= 0 && state_.Handshaking <= 3) optFlow[state_.Handshaking]->setChecked(true);
    cboRThreshold->addItem("0");
    // The threshold list reads 0, then the powers of two from 1 to 16384.
    for (int i = 0; i <= 14; ++i) cboRThreshold->addItem(QString::number(1 << i));
    // The editable box shows the control's threshold even when that value is not in the list.
    cboRThreshold->setCurrentText(QString::number(state_.Control->RThreshold()));
    chkDTR->setChecked(state_.Control->DTREnable());
    chkRTS->setChecked(state_.Control->RTSEnable());
    chkTest->setChecked(state_.Test != 0);
    // Calling the handlers applies the checked DTR and RTS to the control and reads all five lines
    // back.
    chkDTR_Click();
    chkRTS_Click();
}

void dlgCOM::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    raise();
    activateWindow();
}

void dlgCOM::chkDTR_Click() {
    state_.Control->SetDTREnable(chkDTR->isChecked());
    UpdateLineStates();
}

void dlgCOM::chkRTS_Click() {
    state_.Control->SetRTSEnable(chkRTS->isChecked());
    UpdateLineStates();
}

void dlgCOM::UpdateLineStates() {
    SerialControl& c = *state_.Control;
    chkCTS->setChecked(c.CTSHolding());
    chkDSR->setChecked(c.DSRHolding());
    chkDCD->setChecked(c.CDHolding());
    // DTR and RTS are read back from the control too, so the boxes show what it holds rather than
    // what was clicked.
    chkDTR->setChecked(c.DTREnable());
    chkRTS->setChecked(c.RTSEnable());
}

void dlgCOM::cmdOK_Click() {
    const int port = cboPort->currentIndex() + 1;
    const QString device = cboDevice->currentText().trimmed();
    // A device counts as new only when the text is non-empty and differs from the one mapped to
    // the chosen port.
    const bool newDevice = port >= 1 && !device.isEmpty() && device != ComPortDevice(port);
    // A path that leads nowhere would only show later as no free port at all.
    if (newDevice && !(device.startsWith("sim:") ? FindSimulatedPort(device) != nullptr : QFileInfo::exists(device))) {
        // The dialog stays open with focus on the device, so the path can be corrected.
        MsgBox("The device " + device + " does not exist!", MB_OK | MB_ICONEXCLAMATION, windowTitle(), this);
        cboDevice->setFocus();
        return;
    }
    // With no port selected the index is -1, so port is 0 and the stored port stays.
    if (port >= 1) state_.Port = std::int16_t(port);
    if (newDevice) SetComPortDevice(state_.Port, device);
    // Rebuilds the string in FillSettings' order with the parity's first letter in lower case:
    // 9600, Even, 7, 1 gives "9600,e,7,1".
    state_.Settings = cboSpeed->currentText().trimmed() + "," + cboParity->currentText().left(1).toLower() + "," +
                      cboDataBits->currentText().trimmed() + "," + cboStopBits->currentText().trimmed();
    if (flowGroup_->checkedId() >= 0) state_.Handshaking = std::int16_t(flowGroup_->checkedId());
    bool numeric = false;
    const int threshold = cboRThreshold->currentText().trimmed().toInt(&numeric);
    // A threshold that is not a number leaves the control's value unchanged.
    if (numeric) state_.Control->SetRThreshold(std::int16_t(threshold));
    state_.Test = chkTest->isChecked() ? 1 : 0;
    accept();
}
