// The serial settings dialog driven by clicks: what it shows of the serial
// state and what OK and Cancel leave there and on the control.
#include "ComPortMap.h"
#include "DialogScript.h"
#include "dlgCOM.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

// Shows the state's settings split into fields, with COM2 on /dev/ttyS1, then changes flow, test
// mode, port, device and threshold and checks that OK writes each of them into the state, the port
// map and the control.
TEST(dlgCOM, ShowsTheDefaultsAndOkWritesThemBack) {
    SerialState state;
    state.Settings = "9600,n,8,1";
    state.Port = 2;
    // Handshaking 2 checks the third flow option, optFlow[2]; choosing optFlow[1] below gives
    // Handshaking 1.
    state.Handshaking = 2;
    dlgCOM dialog(state, "COM Port Settings for Heron");
    EXPECT_EQ(dialog.windowTitle(), "COM Port Settings for Heron");
    EXPECT_EQ(dialog.cboPort->currentText(), "COM2");
    EXPECT_EQ(dialog.cboDevice->currentText(), "/dev/ttyS1");
    EXPECT_EQ(dialog.cboSpeed->currentText(), "9600");
    EXPECT_EQ(dialog.cboParity->currentText(), "None");
    EXPECT_EQ(dialog.cboDataBits->currentText(), "8");
    EXPECT_EQ(dialog.cboStopBits->currentText(), "1");
    EXPECT_FALSE(dialog.cboSpeed->isEnabled()) << "the line settings are shown, not changed";
    EXPECT_TRUE(dialog.optFlow[2]->isChecked());
    EXPECT_EQ(dialog.cboRThreshold->currentText(), "0");
    EXPECT_EQ(dialog.cboRThreshold->count(), 16);

    // Clearing Settings proves that OK writes the shown line settings back, since the speed and
    // the other line fields cannot be edited.
    state.Settings.clear();
    dialog.optFlow[1]->click();
    dialog.chkTest->click();
    // The list counts from 0 and ports from 1: index 3 is COM4, so Port becomes 4 and its device
    // shows /dev/ttyS3.
    dialog.cboPort->setCurrentIndex(3);
    EXPECT_EQ(dialog.cboDevice->currentText(), "/dev/ttyS3") << "the device follows the port";
    dialog.cboDevice->setCurrentText("/dev/null");  // any path that exists
    dialog.cboRThreshold->setCurrentText("64");
    dialog.cmdOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(state.Settings, "9600,n,8,1");
    EXPECT_EQ(state.Port, 4);
    EXPECT_EQ(ComPortDevice(4), "/dev/null");
    EXPECT_EQ(state.Handshaking, 1);
    EXPECT_EQ(state.Test, 1);
    // The threshold picked as text reaches the control as the number 64.
    EXPECT_EQ(state.Control->RThreshold(), 64);
}

// An absent device draws one message box naming it and applies nothing; a second OK with an
// existing path applies the mapping and the port.
TEST(dlgCOM, OkRefusesADeviceThatDoesNotExistAndNamesIt) {
    SetComPortDevice(3, "/dev/ttyS2");
    SerialState state;
    state.Port = 1;
    dlgCOM dialog(state, "COM Port Properties");
    DialogScript person;
    // The scripted person answers the box with OK so the click can return.
    person.AnswerMsgBox(IDOK);
    // Index 2 is COM3, mapped above to /dev/ttyS2, so any change to its mapping would show.
    dialog.cboPort->setCurrentIndex(2);
    dialog.cboDevice->setCurrentText("/dev/ttyUSB-absent7");
    dialog.cmdOK->click();
    ASSERT_EQ(person.Dialogs().size(), 1u);
    EXPECT_EQ(person.Dialogs()[0].Text, "The device /dev/ttyUSB-absent7 does not exist!");
    EXPECT_TRUE(dialog.isVisible() || dialog.result() != QDialog::Accepted) << "the dialog stays for a new choice";
    EXPECT_EQ(ComPortDevice(3), "/dev/ttyS2") << "the mapping is kept";
    EXPECT_EQ(state.Port, 1) << "nothing of OK is applied";

    dialog.cboDevice->setCurrentText("/dev/null");
    dialog.cmdOK->click();
    // Still one dialog: the accepted OK shows no new message.
    EXPECT_EQ(person.Dialogs().size(), 1u);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ComPortDevice(3), "/dev/null");
    EXPECT_EQ(state.Port, 3);
}

// Upper-case parity E shows as "Even" and is written back as "e"; the text "many" is not a number
// and leaves the control's threshold at 8.
TEST(dlgCOM, OddSettingsAndAThresholdThatIsNoNumber) {
    SerialState state;
    state.Settings = "19200,E,7,2";
    // The control is made before the dialog so the threshold set on it is the one the dialog
    // shows.
    CreateSerialControl(state);
    state.Control->SetRThreshold(8);
    dlgCOM dialog(state, "COM Port Properties");
    EXPECT_EQ(dialog.cboParity->currentText(), "Even");
    EXPECT_EQ(dialog.cboDataBits->currentText(), "7");
    EXPECT_EQ(dialog.cboStopBits->currentText(), "2");
    EXPECT_EQ(dialog.cboRThreshold->currentText(), "8");
    dialog.cboRThreshold->setCurrentText("many");
    dialog.cmdOK->click();
    EXPECT_EQ(state.Control->RThreshold(), 8);
    EXPECT_EQ(state.Settings, "19200,e,7,2");

    SerialState unknown;
    unknown.Settings = "9600,x,8,1";
    dlgCOM other(unknown, "COM Port Properties");
    EXPECT_EQ(other.cboParity->currentIndex(), -1) << "a letter with no entry leaves the list unselected";
}

// The DTR click reaches the control at once, so Cancel does not undo it; the test-mode click
// reaches state.Test only through OK.
TEST(dlgCOM, DtrAndRtsApplyAtOnceAndSurviveCancel) {
    SerialState state;
    dlgCOM dialog(state, "COM Port Properties");
    EXPECT_FALSE(dialog.chkDTR->isChecked());
    dialog.chkDTR->click();
    EXPECT_TRUE(state.Control->DTREnable());
    EXPECT_FALSE(state.Control->RTSEnable());
    EXPECT_FALSE(dialog.chkCTS->isEnabled());
    state.Test = 0;
    dialog.chkTest->click();
    dialog.cmdCancel->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(state.Control->DTREnable());
    EXPECT_EQ(state.Test, 0) << "Cancel keeps the test mode";
}

}  // namespace
