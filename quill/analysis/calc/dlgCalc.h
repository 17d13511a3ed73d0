// The channel calculator window: a formula composed from the catalogue (or
// typed, or taken from its history) is calculated on the blocks chosen in its
// block list, can be undone, and is kept in an action list that is run again
// as a whole, saved to and loaded from action files.
#pragma once

#include "CalcCatalogue.h"
#include "CalcJob.h"
#include "CalcRun.h"
#include "ChannelFormula.h"

#include <QDialog>

#include <functional>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTabBar;

// The last choices, kept from one opening to the next within a run of the program.
extern QString CalcLastCategory;
extern QString CalcLastFunction;
extern std::int16_t CalcLastSource;
extern QString CalcLastValue;

class dlgCalc : public QDialog {
    Q_OBJECT

public:
    // drawMain redraws the main window's graphs (its Draw with bFull false).
    explicit dlgCalc(QWidget* parent = nullptr, std::function<void()> drawMain = {});
    ~dlgCalc() override;

    // A new window, shown modally and released when it closes.
    static void Open(std::function<void()> drawMain);

    QListWidget* lstCategory = nullptr;
    QListWidget* lstFunction = nullptr;
    QListWidget* lstCh = nullptr;
    QComboBox* cboChDst = nullptr;
    QLabel* lblNumber = nullptr;
    QComboBox* cboNumber = nullptr;
    QComboBox* cboFormula = nullptr;
    QLabel* imgEq = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdUndo = nullptr;
    QPushButton* cmdReload = nullptr;
    QTabBar* tabBlocks = nullptr;
    QFrame* frBlocks = nullptr;
    QListWidget* lstBlocks = nullptr;
    QPushButton* cmdBlock[4] = {};  // Select All, Clear All, Invert, Only Active
    QFrame* frAction = nullptr;
    QListWidget* lstAction = nullptr;
    QPushButton* cmdAMove[2] = {};   // up, down
    QPushButton* cmdAction[4] = {};  // Execute All, Remove, Load..., Save As...
    QFrame* pbProgress = nullptr;
    QLabel* lblCalc = nullptr;
    QLabel* lblStatus = nullptr;
    QProgressBar* pbrStatus = nullptr;
    QPushButton* cmdStop = nullptr;  // cancels a long calculation

    ChannelFormula Formula;
    CalcCatalogue Catalogue;
    std::vector<ChannelFormula> Actions;
    std::vector<bool> SelectedBlocks;
    CalcRun Run{Catalogue};
    bool Loading = false;

    // True while a calculation runs (the window is disabled meanwhile).
    bool Calculating() const { return job_.Running(); }
    // Where a running calculation is.
    const CalcRun::Control& Progress() const { return job_.Control; }

    void ComposeFormula();
    bool CheckFormula(bool show);
    bool CollectSelectedBlocks();
    void UndoCalculation();
    void UpdateActionCommands();
    void ShowAction(int index);
    void RunAllActions();
    void LoadActionFile();
    void SaveActionFile();

    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWindow();
    void SetUpWindow();
    void lstCategory_Click();
    void lstFunction_Click();
    void cboNumber_Change();
    void cboFormula_Click(int index);
    void cmdOk_Click();
    void cmdReload_Click();
    void cmdBlock_Click(int index);
    void tabBlocks_Click();
    void lstAction_Click();
    void RemoveAction();
    void MoveAction(int step);
    void SelectAction(int row, bool loading);
    void SelectFunction(const QString& name);
    // Disables the window, shows the progress panel and calculates; `after`
    // runs once the calculation has ended and the main window is redrawn.
    void Calculate(std::vector<ChannelFormula> formulas, std::function<void()> after);
    void ShowProgress();

    std::function<void()> drawMain_;
    QWidget* controls_ = nullptr;
    QTimer* progressTimer_ = nullptr;
    std::vector<ChannelFormula> running_;
    CalcJob job_{Run};
};
