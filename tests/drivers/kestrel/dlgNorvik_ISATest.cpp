// The DSP board's settings window as a user meets it: opened by ShowSetting
// of the Kestrel plug-in from Convsel, driven by its controls, and judged by
// the registry values OK writes, the synchronisation the next recording
// hands the board, and what reached the board's DAC and port at once.
#include "KestrelBoard.h"
#include "ModalDialogs.h"
#include "EventWait.h"

#include "cRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStringList>
#include <QTest>
#include <QTimer>

using namespace boardtest;
using namespace kestreltest;

namespace {

// All registry checks in these tests read and write the Kestrel build's settings key.
const QString Key = "Software\\Tesk\\ADC\\Norvik\\Kestrel";

class NorvikDialog : public ::testing::Test, public BoardFixture {
protected:
    // Every test uses the first build, with the board's digital input set to 0x5A.
    void SetUp() override { SetUpBoard(Builds[0], "DigitalIn=0x5A\n"); }
    void TearDown() override { TearDownBoard(); }

    template <class T>
    static T* Find(QWidget* dialog, const char* name) {
        T* widget = dialog->findChild<T*>(name);
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    // Opens the window, runs action on it and waits until it has closed.
    void Show(std::function<void(QDialog*)> action) {
        bool ran = false;
        quilltest::OnNextModal<QDialog>([&](QDialog* dialog) {
            ran = true;
            action(dialog);
            if (dialog->isVisible()) dialog->reject();
        });
        ASSERT_EQ(adc->ShowSetting(), S_OK);
        EXPECT_TRUE(ran);
    }
    // The synchronisation the board is given at the next DMA start.
    boardsim::BoardView StartAndStop() {
        Enable(adc, 0);
        SetRate(adc, 1000);
        EXPECT_TRUE(Start(adc));
        EXPECT_TRUE(DmaRunning());
        adc->StopRecord();
        return boardsim::Inspect(0);
    }
};

}  // namespace

TEST_F(NorvikDialog, ModeTitlesAndTTLStartAreStoredByOk) {
    cRegistry settings;
    // Mode 1 is stored and a new object is created through Convsel, so the dialog opens in that
    // mode.
    ASSERT_TRUE(settings.SetDWORDValue(HKEY_CURRENT_USER, Key, "Mode", 1));
    adc->Release();
    adc = quilltest::DriverThroughConvsel("Kestrel");
    ASSERT_TRUE(Probe(adc));
    Show([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Kestrel Setup");
        EXPECT_EQ(Find<QLabel>(d, "lblPort")->text(), "Base Port: 310h");
        EXPECT_TRUE(Find<QRadioButton>(d, "optMode1")->isChecked());
        auto* channels = Find<QComboBox>(d, "cboCh");
        ASSERT_EQ(channels->count(), 16);
        // Mode 1 labels the 16 entries Ch17 to Ch32; switching to mode 0 relabels them Ch1 to
        // Ch16.
        EXPECT_EQ(channels->itemText(0), "Ch17");
        EXPECT_EQ(channels->itemText(15), "Ch32");
        Find<QRadioButton>(d, "optMode0")->click();
        EXPECT_EQ(channels->itemText(0), "Ch1");
        EXPECT_EQ(channels->itemText(15), "Ch16");
        auto* title = Find<QLineEdit>(d, "txtTitle");
        // A channel's title defaults to Input plus its one-based number, so index 2 shows Input3.
        EXPECT_EQ(title->text(), "Input1");
        channels->setCurrentIndex(2);
        EXPECT_EQ(title->text(), "Input3");
        title->setText("Pressure");
        auto* synchro = Find<QComboBox>(d, "cboSynchro");
        // There are three modes first, then one entry per channel from index 3. Channel 5 is
        // therefore at index 7.
        ASSERT_EQ(synchro->count(), 19);
        EXPECT_FALSE(Find<QSlider>(d, "scSynchro")->isEnabled()) << "no level without a channel";
        synchro->setCurrentIndex(2);  // "TTL Start"
        Find<QPushButton>(d, "cmdOk")->click();
    });
    qint32 mode = -1;
    ASSERT_TRUE(settings.GetDWORDValue(HKEY_CURRENT_USER, Key, "Mode", mode));
    // OK stores mode 0, because optMode0 was clicked.
    EXPECT_EQ(mode, 0);
    // Titles are stored under zero-based names; untouched channels are stored with their default
    // titles.
    for (auto [value, title] : {std::pair<const char*, const char*>{"Ch2", "Pressure"}, {"Ch0", "Input1"}, {"Ch15", "Input16"}}) {
        QString stored;
        ASSERT_TRUE(settings.GetStringValue(HKEY_CURRENT_USER, Key, value, stored));
        EXPECT_EQ(stored, title);
    }
    std::int16_t channel = 2;
    BSTR name = nullptr;
    adc->get_ChannelName(&channel, &name);
    EXPECT_EQ(harness::Text(name), "Pressure");
    const boardsim::BoardView view = StartAndStop();
    // TTL Start gives mode 3, with slope, code and level all zero.
    EXPECT_EQ(view.synchroMode, 3);
    EXPECT_EQ(view.synchroSlope, 0);
    EXPECT_EQ(view.synchroCode, 0);
    EXPECT_EQ(view.synchroLevel, 0);
}

TEST_F(NorvikDialog, ALevelOnAChannelGivesModeSlopeCodeAndLevel) {
    ASSERT_TRUE(Probe(adc));
    Show([&](QDialog* d) {
        Find<QComboBox>(d, "cboSynchro")->setCurrentIndex(3 + 4);  // "Channel 5"
        EXPECT_TRUE(Find<QSlider>(d, "scSynchro")->isEnabled());
        Find<QComboBox>(d, "cboSRange")->setCurrentIndex(1);
        Find<QRadioButton>(d, "optSType1")->click();
        Find<QSlider>(d, "scSynchro")->setValue(100);
        // In range 1, level 100 shows 0.125 V, which is 1.25 mV per step.
        EXPECT_EQ(Find<QLineEdit>(d, "txtSynchro")->text(), "0.125 V");
        Find<QPushButton>(d, "cmdOk")->click();
    });
    const boardsim::BoardView view = StartAndStop();
    EXPECT_EQ(view.synchroMode, 1);
    EXPECT_EQ(view.synchroSlope, 1);
    // Code 260 is list index 4 (Channel 5) plus 256 for range 1.
    EXPECT_EQ(view.synchroCode, 260);
    EXPECT_EQ(view.synchroLevel, 100);
    // The next opening shows what was stored.
    Show([&](QDialog* d) {
        EXPECT_EQ(Find<QComboBox>(d, "cboSynchro")->currentIndex(), 7);
        EXPECT_EQ(Find<QComboBox>(d, "cboSRange")->currentIndex(), 1);
        EXPECT_TRUE(Find<QRadioButton>(d, "optSType1")->isChecked());
        EXPECT_EQ(Find<QSlider>(d, "scSynchro")->value(), 100);
    });
}

TEST_F(NorvikDialog, PortAndDacReachTheBoardAtOnceAndCancelKeepsThem) {
    cRegistry settings;
    // Mode is removed first so that the later check can see that Cancel stored none.
    settings.DeleteValue(HKEY_CURRENT_USER, Key, "Mode");
    ASSERT_TRUE(Probe(adc));
    Show([&](QDialog* d) {
        EXPECT_EQ(Find<QLineEdit>(d, "txtPort0")->text(), "5Ah");
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(Find<QCheckBox>(d, qPrintable(QString("chkIn%1").arg(i)))->isChecked(), bool((0x5A >> i) & 1)) << i;
        Find<QCheckBox>(d, "chkOut0")->click();
        Find<QCheckBox>(d, "chkOut3")->click();
        // Outputs 0 and 3 make 0b1001, shown as 09h. The board still holds 0 until cmdPort1 sends
        // it.
        EXPECT_EQ(Find<QLineEdit>(d, "txtPort1")->text(), "09h");
        EXPECT_EQ(boardsim::Inspect(0).digitalOut, 0) << "nothing is sent before Out";
        Find<QPushButton>(d, "cmdPort1")->click();
        EXPECT_EQ(boardsim::Inspect(0).digitalOut, 9);

        auto* dac = Find<QSlider>(d, "scDAC");
        dac->setValue(800);
        // Slider 800 shows 2 V, which is 2.5 mV per step. Slider 1000 is likewise 2.5 V.
        EXPECT_EQ(Find<QLineEdit>(d, "txtDAC")->text(), "2 V");
        EXPECT_EQ(boardsim::Inspect(0).dac, 800);
        EXPECT_FALSE(boardsim::Inspect(0).dacStreamed);
        Find<QPushButton>(d, "cmdCancel")->click();
    });
    // The DAC was written when the slider moved, so Cancel does not undo it.
    EXPECT_EQ(boardsim::Inspect(0).dac, 800) << "Cancel leaves the board as it is";
    qint32 mode = 0;
    EXPECT_FALSE(settings.GetDWORDValue(HKEY_CURRENT_USER, Key, "Mode", mode)) << "Cancel stores nothing";
    // The reopened window shows the DAC and output values the board was given, even though nothing
    // was stored.
    Show([&](QDialog* d) {
        EXPECT_EQ(Find<QSlider>(d, "scDAC")->value(), 800);
        EXPECT_TRUE(Find<QCheckBox>(d, "chkOut3")->isChecked());
        Find<QPushButton>(d, "cmdDacOff")->click();
        EXPECT_EQ(boardsim::Inspect(0).dac, 0);
    });
}

TEST_F(NorvikDialog, WithoutABoardTheBoardControlsAreOff) {
    Show([&](QDialog* d) {
        // Without a probe, the board counts as not detected, and its DAC and port controls are
        // disabled.
        EXPECT_EQ(Find<QLabel>(d, "lblPort")->text(), "Base Port: Not detected");
        for (const char* name : {"frDAC", "frDPort"}) EXPECT_FALSE(Find<QGroupBox>(d, name)->isEnabled()) << name;
        EXPECT_FALSE(Find<QPushButton>(d, "cmdPort0")->isEnabled());
        EXPECT_FALSE(Find<QPushButton>(d, "cmdHelp")->isEnabled()) << "no help file ships";
        EXPECT_EQ(Find<QLabel>(d, "lblVersion")->text(), "Driver version: 1.0.0");
    });
}

TEST_F(NorvikDialog, AnEmptyTitleCannotBeLeft) {
    Show([&](QDialog* d) {
        auto* title = Find<QLineEdit>(d, "txtTitle");
        title->clear();
        QString said, caption;
        quilltest::OnNextModal<QMessageBox>([&](QMessageBox* box) {
            said = box->text();
            caption = box->windowTitle();
            box->accept();
        });
        // A focus-out event sent straight to the box triggers the title check, as leaving the
        // field would.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(title, &out);
        EXPECT_EQ(said, "Set Title for the channel!");
        EXPECT_EQ(caption, "Kestrel") << "under the board's name, not the program's";
    });
}

TEST_F(NorvikDialog, ATypedDacValueReachesTheBoardAndOneOutOfRangeIsRefused) {
    ASSERT_TRUE(Probe(adc));
    Show([&](QDialog* d) {
        auto* box = Find<QLineEdit>(d, "txtDAC");
        struct Case {
            const char* typed;
            bool refused;
        };
        // The cases are: 99 V is out of range, -5.2 is just below -5.12, and "volts" is no number;
        // each is refused and the window stays open. 2.5 V is accepted, sets the DAC to 1000 (2.5
        // / 0.0025) and closes the window.
        for (const Case& c : {Case{"99 V", true}, Case{"-5.2", true}, Case{"volts", true}, Case{"2.5 V", false}}) {
            SCOPED_TRACE(c.typed);
            box->setText(c.typed);
            QString said;
            if (c.refused)
                quilltest::OnNextModal<QMessageBox>([&](QMessageBox* message) {
                    said = message->text();
                    message->accept();
                });
            Find<QPushButton>(d, "cmdOk")->click();
            EXPECT_EQ(said, c.refused ? "Please, set number in range from -5.12 V to 5.12 V!" : "");
            EXPECT_EQ(d->isVisible(), c.refused) << "a refused value keeps the window open";
            EXPECT_EQ(boardsim::Inspect(0).dac, c.refused ? 0 : 1000);
        }
    });
    Show([&](QDialog* d) {
        EXPECT_EQ(Find<QSlider>(d, "scDAC")->value(), 1000);
        EXPECT_EQ(Find<QLineEdit>(d, "txtDAC")->text(), "2.5 V");
    });
}

// A refused DAC value is told once per move, under the board's name: a click
// on OK takes the focus from the box as well, yet only OK tells, and the
// Cancel that follows closes the window without a word.
TEST_F(NorvikDialog, ARefusedDacValueIsToldOnceUnderTheBoardsName) {
    ASSERT_TRUE(Probe(adc));
    Show([&](QDialog* d) {
        d->activateWindow();
        ASSERT_TRUE(quilltest::WaitUntil([d] { return d->isActiveWindow(); }, 10000));
        QStringList titles;
        // A message box opens inside the click and blocks. This timer answers any visible modal
        // box every 5 ms and records its title.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&titles] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
                titles << box->windowTitle();
                box->accept();
            }
        });
        answer.start(5);
        // A click gives the button the focus, then clicks it.
        const auto click = [d](const char* name) {
            auto* button = Find<QPushButton>(d, name);
            button->setFocus(Qt::MouseFocusReason);
            button->click();
        };
        auto* text = Find<QLineEdit>(d, "txtDAC");
        text->setFocus();
        ASSERT_TRUE(text->hasFocus());
        text->setText("9 V");
        click("cmdOk");
        EXPECT_EQ(titles, QStringList{"Kestrel"});
        EXPECT_TRUE(d->isVisible());
        // The text stays refused as it is; Cancel takes the focus from it.
        d->activateWindow();
        ASSERT_TRUE(quilltest::WaitUntil([d] { return d->isActiveWindow(); }, 10000));
        text->setFocus();
        ASSERT_TRUE(text->hasFocus());
        click("cmdCancel");
        // Cancel takes the focus from the refused box yet adds no second message.
        EXPECT_EQ(titles, QStringList{"Kestrel"});
        EXPECT_FALSE(d->isVisible());
    });
    // No value ever reached the DAC.
    EXPECT_EQ(boardsim::Inspect(0).dac, 0);
}

// OK with a refused DAC value tells again each time it is pressed, by a click
// or by Enter in the box, and hands the box back with the value selected for
// retyping; the window stays open and stores nothing.
TEST_F(NorvikDialog, EveryOkOnARefusedDacValueTellsAgainAndSelectsIt) {
    cRegistry settings;
    settings.DeleteValue(HKEY_CURRENT_USER, Key, "Mode");
    ASSERT_TRUE(Probe(adc));
    struct Case {
        const char* how;
        std::function<void(QDialog*)> press;
    };
    // OK is pressed two ways: a real mouse click on cmdOk, or Return typed in the DAC box.
    const Case cases[] = {
        {"a click on Ok", [](QDialog* d) { QTest::mouseClick(Find<QPushButton>(d, "cmdOk"), Qt::LeftButton); }},
        {"Enter in the box", [](QDialog* d) { QTest::keyClick(Find<QLineEdit>(d, "txtDAC"), Qt::Key_Return); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        QStringList said;
        Show([&](QDialog* d) {
            const auto activate = [d] {
                d->activateWindow();
                return quilltest::WaitUntil([d] { return d->isActiveWindow(); }, 10000);
            };
            ASSERT_TRUE(activate());
            QTimer answer;
            QObject::connect(&answer, &QTimer::timeout, [&said] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
                    said << box->windowTitle() + ": " + box->text();
                    box->accept();
                }
            });
            answer.start(5);
            // Edits that OK would store.
            Find<QRadioButton>(d, "optMode1")->click();
            Find<QLineEdit>(d, "txtTitle")->setText("Pressure");
            auto* text = Find<QLineEdit>(d, "txtDAC");
            text->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(text->hasFocus());
            // Typing with keyClicks makes the box change as a user's typing would.
            QTest::keyClicks(text, "99");
            ASSERT_EQ(text->text(), "99");
            for (int press = 1; press <= 2; ++press) {
                SCOPED_TRACE(press);
                ASSERT_TRUE(activate());
                // The value is read where the user left it, not where it was selected.
                text->deselect();
                c.press(d);
                ASSERT_TRUE(activate());
                EXPECT_EQ(said.size(), press);
                EXPECT_TRUE(d->isVisible());
                EXPECT_TRUE(text->hasFocus());
                EXPECT_EQ(text->selectedText().toStdString(), "99");
                EXPECT_EQ(text->text().toStdString(), "99");
            }
        });
        // Each of the two presses told exactly once, under the board's name.
        EXPECT_EQ(said.join('|').toStdString(),
                  QStringList(2, "Kestrel: Please, set number in range from -5.12 V to 5.12 V!").join('|').toStdString());
        qint32 mode = 0;
        EXPECT_FALSE(settings.GetDWORDValue(HKEY_CURRENT_USER, Key, "Mode", mode)) << "nothing stored";
        QString title;
        // Ch0 may be absent; if it is stored, it must not hold the refused edit.
        if (settings.GetStringValue(HKEY_CURRENT_USER, Key, "Ch0", title)) EXPECT_NE(title, "Pressure");
        EXPECT_EQ(boardsim::Inspect(0).dac, 0);
    }
}
