// The start and stop conditions dialog: edits Trigger, the conditions of the
// next recordings (start at once, after a delay or at a level crossing; stop
// by command, after a time or after a number of samples). Writes Trigger only
// on OK.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolBar;
class ucDTPicker;

class dlgTrigger : public QDialog {
    Q_OBJECT

public:
    explicit dlgTrigger(QWidget* parent = nullptr);

    // Opens the dialog modally over owner.
    static void ShowTrigger(QWidget* owner = nullptr);

    // Puts Trigger and the converter's channels into the controls.
    void ShowSettings();
    // Writes the controls into Trigger; false, with a message, when the
    // counter is not a whole number above 9.
    bool StoreSettings();

    QGroupBox* frStart = nullptr;
    QGroupBox* frStop = nullptr;
    std::array<QLabel*, 2> lblSource{};
    std::array<QComboBox*, 2> cboSource{};
    std::array<QLabel*, 2> lblTimer{};
    std::array<ucDTPicker*, 2> ucTimer{};
    QLabel* lblChannel = nullptr;
    QComboBox* cboChannel = nullptr;
    QLabel* lblSlope = nullptr;
    QToolBar* tbSlope = nullptr;
    std::array<QAction*, 2> SlopeButtons{};  // 1 rising, 2 falling
    QSlider* slTrigger = nullptr;
    QLineEdit* txtTrigger = nullptr;
    QLabel* lblCounter = nullptr;
    QComboBox* cboCounter = nullptr;
    QLabel* lblPt = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdHelp = nullptr;

    // Codes per unit of the chosen trigger channel; 0 until one is chosen.
    std::int32_t UnitScale = 0;

private:
    void SourceChanged(int k);
    void ChannelPicked(int c);
    void ShowLevel();
    void cmdOk_Click();
    void cmdHelp_Click();

    bool Loading = false;
};
