/*
 * Builds the sound driver's settings window around a SoundDevice. On construction the list is
 * filled from DeviceCount and DeviceName, and selecting the row triggers lstSound_Click. That
 * handler fills the properties with the device's capabilities and a Rate/Mono/Stereo table made
 * from query-only QueryFormat calls, so nothing is opened. Ok stores a changed row as DeviceID and
 * calls OpenDevice for it. The two shell buttons run whatever ShellCommand finds on the executable
 * path.
 */
#include "dlgSound.h"

#include "mSound.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

dlgSound::dlgSound(const QString& caption, SoundDevice& device) : cSetupDialog(caption), device_(device) {
    setObjectName("dlgSound");
    lblSound = new QLabel("Available &Sound Recorders:", this);
    lblSound->setObjectName("lblSound");
    lstSound = new QListWidget(this);
    lstSound->setObjectName("lstSound");
    lblSound->setBuddy(lstSound);
    lblProp = new QLabel("&Properties:", this);
    lblProp->setObjectName("lblProp");
    txtProp = new QPlainTextEdit(this);
    txtProp->setObjectName("txtProp");
    txtProp->setReadOnly(true);
    // A tab stop the width of "Stereo  " keeps the Rate, Mono and Stereo columns aligned.
    txtProp->setTabStopDistance(fontMetrics().horizontalAdvance("Stereo  "));
    lblProp->setBuddy(txtProp);
    const char* shellTexts[2] = {"Control Panel...", "Mixer..."};
    for (int i = 0; i < 2; ++i) {
        cmdShell[i] = new QPushButton(shellTexts[i], this);
        cmdShell[i]->setObjectName(QStringLiteral("cmdShell%1").arg(i));
        cmdShell[i]->setAutoDefault(false);
        // Each button is enabled only when its tool was found at the time the dialog was built.
        cmdShell[i]->setEnabled(!ShellCommand(i).isEmpty());
        // The index is captured by value, so each button passes its own.
        connect(cmdShell[i], &QPushButton::clicked, this, [this, i] { cmdShell_Click(i); });
    }
    cmdOk = new QPushButton("Ok", this);
    cmdOk->setObjectName("cmdOk");
    cmdOk->setDefault(true);
    cmdCancel = new QPushButton("Cancel", this);
    cmdCancel->setObjectName("cmdCancel");
    cmdCancel->setAutoDefault(false);
    connect(cmdOk, &QPushButton::clicked, this, &dlgSound::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Connected before the list is filled, so the setCurrentRow below fills the properties for the
    // initial device.
    connect(lstSound, &QListWidget::currentRowChanged, this, &dlgSound::lstSound_Click);

    auto* layout = new QGridLayout(this);
    layout->addWidget(lblSound, 0, 0, 1, 2);
    layout->addWidget(lstSound, 1, 0, 1, 2);
    layout->addWidget(lblProp, 2, 0, 1, 2);
    layout->addWidget(txtProp, 3, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdShell[0]);
    buttons->addWidget(cmdShell[1]);
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons, 4, 0, 1, 2);
    lstSound->setFixedSize(380, 90);
    txtProp->setFixedSize(380, 210);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    const std::int32_t n = DeviceCount(device_);
    if (n > 0) {
        lstSound->clear();
        for (std::int32_t i = 0; i < n; ++i)
            lstSound->addItem(QString::number(i + 1) + ".   " + DeviceName(device_, i));
        // A stored DeviceID outside 0 to n-1, such as the -1 left by a failed test, selects the
        // first row.
        lstSound->setCurrentRow(device_.DeviceID >= 0 && device_.DeviceID < n ? device_.DeviceID : 0);
        lstSound->setEnabled(true);
    } else {
        // With no device, the placeholder row is shown in a disabled list. The properties box is
        // greyed with the button colour, and Ok is disabled, so only Cancel closes the dialog.
        lstSound->addItem("No sound device in system");
        lstSound->setEnabled(false);
        txtProp->setEnabled(false);
        QPalette palette = txtProp->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Button));
        txtProp->setPalette(palette);
        cmdOk->setEnabled(false);
    }
}

void dlgSound::lstSound_Click() {
    txtProp->clear();
    const int id = lstSound->currentRow();
    // The disabled list's placeholder row, and a list with nothing selected, leave the properties
    // empty.
    if (id < 0 || !lstSound->isEnabled()) return;
    WAVEINCAPS caps;
    if (WaveInGetDevCaps(static_cast<std::uint32_t>(id), &caps) != MMSYSERR_NOERROR) return;
    QStringList lines;
    // The version is split into high and low byte as major.minor, so 0x0501 shows as "5.1".
    lines << "Driver Version: " + QString::number(caps.vDriverVersion / 256) + "." +
                 QString::number(caps.vDriverVersion % 256)
          << "Manufacturer ID: " + QString::number(caps.wMid) << "Product ID: " + QString::number(caps.wPid)
          << "Channels: " + QString::number(caps.wChannels) << QString() << "Rate\tMono\tStereo";
    for (std::int32_t rate : Rates) {
        const auto yesNo = [&](int channels) {
            // Both columns use query-only checks on the listed device, so showing the table opens
            // no capture.
            return QueryFormat(device_, id, channels, rate, false) == MMSYSERR_NOERROR ? QStringLiteral("Yes")
                                                                               : QStringLiteral("No");
        };
        lines << QString::number(rate) + "\t" + yesNo(1) + "\t" + yesNo(2);
    }
    txtProp->setPlainText(lines.join(QLatin1Char('\n')));
}

void dlgSound::cmdOk_Click() {
    // Only a changed row becomes DeviceID, and OpenDevice then re-reads its channels and top rate.
    // Choosing the same row leaves the device untouched.
    if (lstSound->isEnabled() && lstSound->currentRow() != device_.DeviceID) {
        device_.DeviceID = lstSound->currentRow();
        OpenDevice(device_);
    }
    accept();
}

void dlgSound::cmdShell_Click(int index) {
    const QStringList command = ShellCommand(index);
    // The first entry is the program and the rest are its arguments. A detached start lets the
    // tool outlive the dialog.
    if (!command.isEmpty()) QProcess::startDetached(command.first(), command.mid(1));
}

QStringList dlgSound::ShellCommand(int index) {
    if (index == 0) {
        const QString settings = QStandardPaths::findExecutable("pavucontrol");
        if (!settings.isEmpty()) return {settings, "--tab=4"};  // the input devices
        return {};
    }
    const QString mixer = QStandardPaths::findExecutable("alsamixer");
    if (mixer.isEmpty()) return {};
    // The first terminal found runs alsamixer. Without a terminal the command is empty, so the
    // button was disabled.
    for (const char* name : {"x-terminal-emulator", "xterm"}) {
        const QString terminal = QStandardPaths::findExecutable(name);
        if (!terminal.isEmpty()) return {terminal, "-e", mixer, "-V", "capture"};
    }
    return {};
}
