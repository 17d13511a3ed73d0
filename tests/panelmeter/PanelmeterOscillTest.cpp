// Panelmeter with the real signal generator chosen in its selection dialog,
// monitoring two channels; a picture of it is saved for review in the
// build's "screenshots" folder.
#include "../quill/mainwindow/ModalDialogs.h"
#include "ConverterManager.h"
#include "DialogScript.h"
#include "Display.h"
#include "EventWait.h"
#include "TestSupport.h"
#include "dlgADC.h"
#include "frmMain.h"
#include "mDisplay.h"
#include "mADC.h"
#include "ucChannel.h"
#include "ucToolBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

using namespace panelmeter;

// The program starts as in a new process each time: no converter chosen (a
// name left behind makes the selection dialog refuse the same converter as
// already selected, and stay open) and a converter manager of its own.
class PanelmeterOscillTest : public ::testing::Test {
protected:
    void TearDown() override {
        SetDriver(nullptr);
        ADCProperties = ADCPropertiesRec{};
        quilltest::ReleaseSelector();
    }
};

TEST_F(PanelmeterOscillTest, TwoGeneratorChannelsOnTheReadOuts) {
    const QString bin = QStringLiteral(QUILL_BUILD_BIN_DIR);
    if (!QFile::exists(bin + "/convsel.so") || !QFile::exists(bin + "/Drivers/oscill.adc")) GTEST_SKIP();
    DialogScript script;
    frmMain* window = Main(bin);
    ASSERT_NE(window, nullptr);
    // The program's name is its application name, not a display name of its
    // own that the platform would append to every window title a second time
    // ("Panelmeter - Oscillator — Panelmeter"); message boxes still carry it.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), AppTitle);
    QCoreApplication::setApplicationName(QStringLiteral("probe"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("probe"));
    QCoreApplication::setApplicationName(AppTitle);
    WhenShown<dlgADC>([](dlgADC* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Select ADC driver");
        EXPECT_FALSE(dialog->chkFuture->isVisible());
        const auto found = dialog->lstDevices->findItems("Oscillator", Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        dialog->lstDevices->setCurrentItem(found.first());
        dialog->cmdSelect->click();
    });
    window->ucToolBar_ButtonClick(1);
    ASSERT_EQ(ADCProperties.ADCName, "Oscillator");
    window->Channels[0]->cboChannel->setCurrentIndex(1);
    window->Channels[1]->cboChannel->setCurrentIndex(3);
    window->ToolBar->SetButtonIndex(5);
    window->ucToolBar_ButtonClick(5);
    ASSERT_TRUE(quilltest::WaitUntil([&] { return window->Readings >= 5; }, 5000));
    for (int m = 0; m < 2; ++m) {
        const QString text = window->Channels[m]->ucDisplay->DisplayText();
        EXPECT_FALSE(text.contains('-') && text.count('-') == 6) << m;
        EXPECT_FALSE(text.trimmed().isEmpty()) << m;
    }
    const QString folder = QStringLiteral(QUILL_BUILD_BIN_DIR "/../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(window->grab().save(folder + "/panelmeter-oscill.png"));
    window->ucToolBar_ButtonClick(5);
    // The readings stay through a change of style.
    const QString shown = window->Channels[0]->ucDisplay->DisplayText();
    DisplayStyle = 1;
    SetDisplayColors();
    window->UpdateDisplay();
    EXPECT_EQ(window->Channels[0]->ucDisplay->DisplayText(), shown);
    EXPECT_TRUE(window->grab().save(folder + "/panelmeter-oscill-green.png"));
    DisplayStyle = 0;
    SetDisplayColors();
    EXPECT_TRUE(script.Dialogs().empty());
    delete window;
}

}  // namespace
