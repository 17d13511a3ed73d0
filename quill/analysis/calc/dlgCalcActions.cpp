// The calculator's action list: showing, removing and moving actions,
// running them all again, and action files.
#include "dlgCalc.h"

#include "ActionFile.h"
#include "DialogService.h"
#include "cFileDlg.h"
#include "mMain.h"

#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>

namespace {

// The open and save dialogs both start in the Actions folder under the program folder and list
// only .qma files.
void PrepareActionDialog(cFileDlg& dialog, QWidget* owner) {
    dialog.SethwndOwner(owner);
    dialog.SetInitDir(QDir(ProgramFolder()).filePath(QStringLiteral("Actions")));
    dialog.SetFilter(AppTitle + QStringLiteral(" Action File (*.qma)|*.qma"));
}

}  // namespace

void dlgCalc::UpdateActionCommands() {
    const int count = static_cast<int>(Actions.size());
    const int row = lstAction->currentRow();
    // Execute All, Remove and Save As need at least one action, while Load is always available. Up
    // is disabled on the first row and Down on the last.
    for (int i : {0, 1, 3}) cmdAction[i]->setEnabled(count > 0);
    cmdAction[2]->setEnabled(true);
    cmdAMove[0]->setEnabled(count > 1 && row != 0);
    cmdAMove[1]->setEnabled(count > 1 && row != count - 1);
}

void dlgCalc::lstAction_Click() {
    UpdateActionCommands();
    const int row = lstAction->currentRow();
    // Under Loading, a row change updates only the buttons and does not load the action into the
    // editor.
    if (row >= 0 && !Loading) ShowAction(row);
}

void dlgCalc::SelectAction(int row, bool loading) {
    const bool before = Loading;
    Loading = loading;
    lstAction->setCurrentRow(row);
    Loading = before;
    UpdateActionCommands();
}

// Loads a stored action into the lists and boxes. An action that fails the check is skipped
// without a message, and Formula is left unchanged.
void dlgCalc::ShowAction(int index) {
    if (index < 0 || index >= static_cast<int>(Actions.size())) return;
    const ChannelFormula kept = Formula;
    Formula = Actions[index];
    if (!CheckFormula(false)) {
        Formula = kept;
        return;
    }
    Loading = true;
    lstCategory->setCurrentRow(Catalogue.FindCategory(Formula.Func));
    SelectFunction(Formula.Func);
    lstFunction_Click();
    lstCh->setCurrentRow(Formula.SrcCh);
    const std::int16_t destination = Formula.DstCh;
    cboChDst->setCurrentIndex(destination);
    // DstCh is kept as stored, whatever the destination box's handler wrote during the change.
    Formula.DstCh = destination;
    if (Formula.FuncType == 2) cboNumber->setEditText(QString::number(Formula.IntParam));
    if (Formula.FuncType == 3) cboNumber->setEditText(FormulaValueText(Formula.FloatParam));
    Loading = false;
    ComposeFormula();
}

void dlgCalc::RemoveAction() {
    const int row = lstAction->currentRow();
    if (row < 0 || row >= static_cast<int>(Actions.size())) return;
    Actions.erase(Actions.begin() + row);
    Loading = true;
    delete lstAction->takeItem(row);
    // Row -1 is set under Loading, so removing the item shows nothing.
    lstAction->setCurrentRow(-1);
    Loading = false;
    // The entry now in its place, else the one before, is selected and shown.
    const int next = row < lstAction->count() ? row : row - 1;
    if (next >= 0) lstAction->setCurrentRow(next);
    UpdateActionCommands();
}

void dlgCalc::MoveAction(int step) {
    const int row = lstAction->currentRow();
    const int other = row + step;
    // A move that would leave the list does nothing. Otherwise the actions and their texts swap
    // places and the selection follows the moved entry.
    if (row < 0 || other < 0 || other >= static_cast<int>(Actions.size())) return;
    std::swap(Actions[row], Actions[other]);
    const QString text = lstAction->item(row)->text();
    lstAction->item(row)->setText(lstAction->item(other)->text());
    lstAction->item(other)->setText(text);
    lstAction->setCurrentRow(other);
    UpdateActionCommands();
}

void dlgCalc::RunAllActions() {
    if (Actions.empty()) return;
    const ChannelFormula kept = Formula;
    for (std::size_t i = 0; i < Actions.size(); ++i) {
        Formula = Actions[i];
        // Every action is checked before anything runs. The first refusal is reported and selected
        // without being loaded, and nothing is calculated.
        if (!CheckFormula(true)) {
            Formula = kept;
            SelectAction(static_cast<int>(i), true);
            lstAction->setFocus();
            return;
        }
        Actions[i] = Formula;
    }
    if (!CollectSelectedBlocks()) return;
    // Formula is left at the last action, the one whose text labels any non-finite warning.
    Formula = Actions.back();
    Calculate(Actions, [] {});
}

void dlgCalc::SaveActionFile() {
    if (Actions.empty()) return;
    cFileDlg dialog;
    PrepareActionDialog(dialog, this);
    if (!dialog.ShowSave()) return;
    QString message;
    if (!::SaveActionFile(dialog.Filename(), Actions, message)) MsgBox(message, MB_ICONEXCLAMATION, QString(), this);
}

void dlgCalc::LoadActionFile() {
    cFileDlg dialog;
    PrepareActionDialog(dialog, this);
    if (!dialog.ShowOpen()) return;
    QString message;
    std::vector<ChannelFormula> loaded;
    // A failed load reports its message and keeps the current action list.
    if (!::LoadActionFile(dialog.Filename(), Catalogue, loaded, message)) {
        MsgBox(message, MB_ICONEXCLAMATION, QStringLiteral("Load Action"), this);
        return;
    }
    Actions = std::move(loaded);
    Loading = true;
    lstAction->clear();
    for (const ChannelFormula& f : Actions) lstAction->addItem(FormulaText(f));
    Loading = false;
    // This is set after Loading is cleared, so the first loaded action is shown in the editor.
    lstAction->setCurrentRow(0);
    UpdateActionCommands();
}
