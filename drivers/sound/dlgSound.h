// Settings window of the sound-input driver: chooses the capture device,
// shows its capabilities and rates, and opens the desktop's sound settings
// and recording mixer where they are installed.
#pragma once

#include "cSetupDialog.h"

#include <QStringList>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
struct SoundDevice;

class dlgSound : public cSetupDialog {
    Q_OBJECT

public:
    dlgSound(const QString& caption, SoundDevice& device);

    // The program and arguments behind cmdShell(index): 0 the sound settings,
    // 1 the recording mixer; empty when none is installed.
    static QStringList ShellCommand(int index);

private:
    void lstSound_Click();
    void cmdOk_Click();
    void cmdShell_Click(int index);

    SoundDevice& device_;
    QLabel* lblSound;
    QListWidget* lstSound;
    QLabel* lblProp;
    QPlainTextEdit* txtProp;
    QPushButton* cmdShell[2];
    QPushButton* cmdOk;
    QPushButton* cmdCancel;
};
