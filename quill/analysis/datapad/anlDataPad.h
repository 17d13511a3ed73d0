// The data pad: measures the current block, or the selection in it, and
// collects the results as tab-separated lines the user copies to the
// clipboard. The lines outlive the window for the rest of the program run.
#pragma once

#include "anlDataPadCalc.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// The pad's lines (CR LF between them), kept from one opening to the next.
extern QString PadText;

class anlDataPad : public QDialog {
    Q_OBJECT

public:
    explicit anlDataPad(QWidget* parent = nullptr);
    ~anlDataPad() override;

    // A new window, shown modally and released when it closes.
    static void Open();

    QListWidget* lstGroup = nullptr;
    QListWidget* lstFunc = nullptr;
    QLabel* lblChannel = nullptr;
    QComboBox* cboChannel = nullptr;
    QPlainTextEdit* txtData = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdClear = nullptr;
    QPushButton* cmdCopy = nullptr;
    QPushButton* cmdClose = nullptr;
    QPushButton* cmdHelp = nullptr;

    std::int16_t ViewBlock = 0;
    bool WholeBlock = true;
    std::int32_t RangeFirst = 1;
    std::int32_t RangeLast = 0;
    std::int16_t PadChannel = -1;

    // The pad's text as it is kept: lines joined by CR LF.
    QString Text() const;

    void done(int result) override;

private:
    void BuildWindow();
    void FillGroups();
    void lstGroup_Click();
    void cmdAdd_Click();
    void cmdCopy_Click();
    void cmdClear_Click();
    PadGroup ChosenGroup() const;
    // Caret at the end of the pad, its lines shown from their start.
    void ShowEnd();

    std::vector<PadGroup> groups_;
};
