/*
 * Builds the channel calculator window and handles its formula editing, single calculations, undo,
 * reload and block choice. The constructor builds the widgets, fills the lists and restores the
 * choices that done() saved in the four global values. While Loading is true, list and box signals
 * do not recompose the formula. ComposeFormula then turns the chosen category, function, source,
 * destination and value into Formula and into the formula box text. The Calculate button parses
 * and checks that text, then Calculate runs it on a job while a 50 ms timer polls progress, and a
 * completion callback re-enables the window.
 */
#include "dlgCalc.h"

#include "BlockStore.h"
#include "DialogService.h"
#include "DocumentFormats.h"
#include "Formats.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

// Written by done() on each close and read back by the constructor, so the next window opens on
// the same category, function, source row and value text.
QString CalcLastCategory;
QString CalcLastFunction;
std::int16_t CalcLastSource = 0;
QString CalcLastValue;

namespace {

const QString Caption = QStringLiteral("Channel Calculation");

// The static picture between the destination and the formula: an equals sign.
QPixmap EqualsPicture() {
    QPixmap picture(24, 24);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.fillRect(4, 8, 16, 3, Qt::black);
    painter.fillRect(4, 14, 16, 3, Qt::black);
    return picture;
}

QPushButton* Button(const QString& text, QWidget* parent) { return new QPushButton(text, parent); }

}  // namespace

dlgCalc::dlgCalc(QWidget* parent, std::function<void()> drawMain) : QDialog(parent), drawMain_(std::move(drawMain)) {
    setWindowTitle(Caption);
    setModal(true);
    BuildWindow();

    // Form load.
    const auto blocks = static_cast<std::int16_t>(Document.Caches.size());
    // With no block caches, the lists are never filled and no earlier choice is restored.
    if (blocks < 1) return;
    SelectedBlocks.assign(blocks, false);
    // Loading stays true while the lists are restored, so each row change updates only its own
    // widgets and the formula is composed once, at the end.
    Loading = true;
    SetUpWindow();
    for (const CalcCategory& c : Catalogue.Categories) lstCategory->addItem(c.Name);
    const auto category = lstCategory->findItems(CalcLastCategory, Qt::MatchExactly);
    // A category that is empty or no longer listed falls back to row 0. Selecting it fills the
    // function list through lstCategory_Click.
    lstCategory->setCurrentRow(CalcLastCategory.isEmpty() || category.isEmpty() ? 0 : lstCategory->row(category[0]));
    const auto function = lstFunction->findItems(CalcLastFunction, Qt::MatchExactly);
    lstFunction->setCurrentRow(CalcLastFunction.isEmpty() || function.isEmpty() ? 0 : lstFunction->row(function[0]));
    // This is called directly so the value label and box match the restored function even when the
    // row change above sent no signal.
    lstFunction_Click();
    // The saved source is kept within the channel list, so with 4 channels a saved source of 7
    // selects row 3.
    lstCh->setCurrentRow(std::clamp<int>(CalcLastSource, 0, DocumentChannels - 1));
    cboNumber->setEditText(CalcLastValue);
    Loading = false;
    ComposeFormula();
}

dlgCalc::~dlgCalc() = default;

void dlgCalc::Open(std::function<void()> drawMain) {
    // exec blocks until the window closes, and the window is destroyed when Open returns.
    dlgCalc window(nullptr, std::move(drawMain));
    window.exec();
}

// Lays out the window in a grid. Category, function and source lists fill columns 0 to 2, the
// value column 3 and the buttons column 4. The formula line is row 4, the tab bar row 5, and both
// tab frames share row 6.
void dlgCalc::BuildWindow() {
    auto* outer = new QVBoxLayout(this);
    // Every input sits in controls_, so Calculate can disable all of them at once. The progress
    // panel is outside it, which keeps its Cancel usable.
    controls_ = new QWidget(this);
    outer->addWidget(controls_);
    auto* grid = new QGridLayout(controls_);
    grid->setContentsMargins(0, 0, 0, 0);

    auto* lblCategory = new QLabel(QStringLiteral("&Category:"), controls_);
    lstCategory = new QListWidget(controls_);
    lblCategory->setBuddy(lstCategory);
    auto* lblFunction = new QLabel(QStringLiteral("&Function:"), controls_);
    lstFunction = new QListWidget(controls_);
    lblFunction->setBuddy(lstFunction);
    auto* lblSource = new QLabel(QStringLiteral("&Data From:"), controls_);
    lstCh = new QListWidget(controls_);
    lblSource->setBuddy(lstCh);
    auto* lblDest = new QLabel(QStringLiteral("&Data To:"), controls_);
    cboChDst = new QComboBox(controls_);
    lblDest->setBuddy(cboChDst);
    lblNumber = new QLabel(controls_);
    cboNumber = new QComboBox(controls_);
    cboNumber->setEditable(true);
    // Typed values are not added to the preset list.
    cboNumber->setInsertPolicy(QComboBox::NoInsert);
    cboNumber->addItems({"2", "5", "10", "20", "50", "100", "200", "500", "1000"});
    cboNumber->setEditText(QString());
    lblNumber->setBuddy(cboNumber);
    // The label is as wide as "Number of Points:" plus a margin, so the column keeps its width
    // when the label text changes with the function.
    lblNumber->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("Number of Points:")) + 8);
    cboFormula = new QComboBox(controls_);
    cboFormula->setEditable(true);
    cboFormula->setInsertPolicy(QComboBox::NoInsert);
    cboFormula->setMinimumWidth(260);
    imgEq = new QLabel(controls_);
    imgEq->setPixmap(EqualsPicture());

    grid->addWidget(lblCategory, 0, 0);
    grid->addWidget(lstCategory, 1, 0, 3, 1);
    grid->addWidget(lblFunction, 0, 1);
    grid->addWidget(lstFunction, 1, 1, 3, 1);
    grid->addWidget(lblSource, 0, 2);
    grid->addWidget(lstCh, 1, 2, 3, 1);
    auto* value = new QVBoxLayout;
    value->addWidget(lblNumber);
    value->addWidget(cboNumber);
    value->addStretch();
    grid->addLayout(value, 1, 3);
    auto* formula = new QHBoxLayout;
    formula->addWidget(lblDest);
    formula->addWidget(cboChDst, 1);
    formula->addWidget(imgEq);
    formula->addWidget(cboFormula, 3);
    grid->addLayout(formula, 4, 0, 1, 4);

    auto* buttons = new QVBoxLayout;
    cmdOk = Button(QStringLiteral("&Calculate"), controls_);
    cmdOk->setDefault(true);
    cmdCancel = Button(QStringLiteral("Close"), controls_);
    cmdUndo = Button(QStringLiteral("Undo"), controls_);
    cmdUndo->setEnabled(false);
    cmdReload = Button(QStringLiteral("&Reload"), controls_);
    for (QPushButton* b : {cmdOk, cmdCancel, cmdUndo, cmdReload}) buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, 1, 4, 4, 1);

    tabBlocks = new QTabBar(controls_);
    tabBlocks->addTab(QStringLiteral("&Blocks"));
    tabBlocks->addTab(QStringLiteral("&Actions"));
    grid->addWidget(tabBlocks, 5, 0, 1, 5);

    frBlocks = new QFrame(controls_);
    frBlocks->setFrameShape(QFrame::StyledPanel);
    auto* blocksLayout = new QHBoxLayout(frBlocks);
    lstBlocks = new QListWidget(frBlocks);
    lstBlocks->setSelectionMode(QAbstractItemView::MultiSelection);
    blocksLayout->addWidget(lstBlocks, 1);
    auto* blockButtons = new QVBoxLayout;
    const QString blockTexts[4] = {QStringLiteral("Select All"), QStringLiteral("Clear All"),
                                   QStringLiteral("&Invert"), QStringLiteral("&Only Active")};
    for (int i = 0; i < 4; ++i) {
        cmdBlock[i] = Button(blockTexts[i], frBlocks);
        blockButtons->addWidget(cmdBlock[i]);
        // Each button passes its own index, which cmdBlock_Click uses to pick the selection rule.
        connect(cmdBlock[i], &QPushButton::clicked, this, [this, i] { cmdBlock_Click(i); });
    }
    blockButtons->addStretch();
    blocksLayout->addLayout(blockButtons);

    frAction = new QFrame(controls_);
    frAction->setFrameShape(QFrame::StyledPanel);
    auto* actionLayout = new QHBoxLayout(frAction);
    lstAction = new QListWidget(frAction);
    actionLayout->addWidget(lstAction, 1);
    auto* moves = new QVBoxLayout;
    cmdAMove[0] = new QPushButton(style()->standardIcon(QStyle::SP_ArrowUp), QString(), frAction);
    cmdAMove[1] = new QPushButton(style()->standardIcon(QStyle::SP_ArrowDown), QString(), frAction);
    cmdAMove[0]->setToolTip(QStringLiteral("Move up"));
    cmdAMove[1]->setToolTip(QStringLiteral("Move down"));
    moves->addWidget(cmdAMove[0]);
    moves->addWidget(cmdAMove[1]);
    moves->addStretch();
    actionLayout->addLayout(moves);
    auto* actionButtons = new QVBoxLayout;
    const QString actionTexts[4] = {QStringLiteral("&Execute All"), QStringLiteral("&Remove"),
                                    QStringLiteral("&Load..."), QStringLiteral("&Save As...")};
    for (int i = 0; i < 4; ++i) {
        cmdAction[i] = Button(actionTexts[i], frAction);
        actionButtons->addWidget(cmdAction[i]);
    }
    actionButtons->addStretch();
    actionLayout->addLayout(actionButtons);
    grid->addWidget(frBlocks, 6, 0, 1, 5);
    // The two frames occupy the same cell. tabBlocks_Click keeps only one of them visible.
    grid->addWidget(frAction, 6, 0, 1, 5);

    pbProgress = new QFrame(this);
    pbProgress->setFrameShape(QFrame::Panel);
    pbProgress->setFrameShadow(QFrame::Raised);
    auto* progress = new QGridLayout(pbProgress);
    lblCalc = new QLabel(pbProgress);
    lblStatus = new QLabel(QStringLiteral("Status:"), pbProgress);
    pbrStatus = new QProgressBar(pbProgress);
    pbrStatus->setRange(0, 100);
    cmdStop = Button(QStringLiteral("Cancel"), pbProgress);
    progress->addWidget(lblCalc, 0, 0, 1, 2);
    progress->addWidget(lblStatus, 1, 0, 1, 2);
    progress->addWidget(pbrStatus, 2, 0);
    progress->addWidget(cmdStop, 2, 1);
    outer->addWidget(pbProgress);
    pbProgress->hide();
    progressTimer_ = new QTimer(this);
    // The timer only polls the job for the progress panel. Calculate starts it and the completion
    // callback stops it.
    progressTimer_->setInterval(50);

    connect(lstCategory, &QListWidget::currentRowChanged, this, [this] { lstCategory_Click(); });
    connect(lstFunction, &QListWidget::currentRowChanged, this, [this] { lstFunction_Click(); });
    connect(lstCh, &QListWidget::currentRowChanged, this, [this] {
        if (!Loading) ComposeFormula();
    });
    // The destination is stored before composing. ComposeFormula returns early under Loading, but
    // Formula.DstCh still follows the list.
    connect(cboChDst, &QComboBox::currentIndexChanged, this, [this](int index) {
        Formula.DstCh = static_cast<std::int16_t>(index);
        ComposeFormula();
    });
    // Keys typed into the value box first pass through eventFilter.
    cboNumber->lineEdit()->installEventFilter(this);
    connect(cboNumber, &QComboBox::editTextChanged, this, [this] { cboNumber_Change(); });
    connect(cboNumber, &QComboBox::activated, this, [this] { ComposeFormula(); });
    connect(cboFormula, &QComboBox::activated, this, [this](int index) { cboFormula_Click(index); });
    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(cmdUndo, &QPushButton::clicked, this, [this] { UndoCalculation(); });
    connect(cmdReload, &QPushButton::clicked, this, [this] { cmdReload_Click(); });
    connect(tabBlocks, &QTabBar::currentChanged, this, [this] { tabBlocks_Click(); });
    connect(lstAction, &QListWidget::currentRowChanged, this, [this] { lstAction_Click(); });
    connect(cmdAction[0], &QPushButton::clicked, this, [this] { RunAllActions(); });
    connect(cmdAction[1], &QPushButton::clicked, this, [this] { RemoveAction(); });
    connect(cmdAction[2], &QPushButton::clicked, this, [this] { LoadActionFile(); });
    connect(cmdAction[3], &QPushButton::clicked, this, [this] { SaveActionFile(); });
    connect(cmdAMove[0], &QPushButton::clicked, this, [this] { MoveAction(-1); });
    connect(cmdAMove[1], &QPushButton::clicked, this, [this] { MoveAction(1); });
    // Cancel only asks the job to stop. The button is disabled so it is asked once, and the window
    // is re-enabled when the job reports its end.
    connect(cmdStop, &QPushButton::clicked, this, [this] {
        job_.Cancel();
        cmdStop->setEnabled(false);
    });
    connect(progressTimer_, &QTimer::timeout, this, [this] { ShowProgress(); });
}

// Runs with Loading set, so none of the selections made here compose a formula.
void dlgCalc::SetUpWindow() {
    const std::int16_t graph = Document.Header.CurGraph;
    // The default destination is the channel of the current graph. With no valid graph it is -1,
    // which leaves the source and destination lists without a selection.
    const std::int16_t destination = graph >= 0 && graph < static_cast<int>(Document.Graphs.size())
                                         ? Document.Graphs[graph].Channel
                                         : std::int16_t(-1);
    for (std::size_t b = 0; b < Document.Caches.size(); ++b) {
        auto* item = new QListWidgetItem(BlockCaption(static_cast<std::int16_t>(b), true), lstBlocks);
        // Every block starts selected.
        item->setSelected(true);
    }
    const int current = Document.Header.CurBlock;
    if (current >= 0 && current < lstBlocks->count())
        lstBlocks->setCurrentItem(lstBlocks->item(current), QItemSelectionModel::NoUpdate);
    UpdateActionCommands();
    tabBlocks->setCurrentIndex(0);
    frAction->hide();
    for (std::int16_t ch = 0; ch < DocumentChannels; ++ch) {
        lstCh->addItem(ChannelTitle(ch));
        cboChDst->addItem(ChannelTitle(ch));
    }
    // The source defaults to the destination channel. The constructor then overrides it with the
    // remembered source.
    lstCh->setCurrentRow(destination);
    cboChDst->setCurrentIndex(destination);
    Formula.DstCh = destination;
}

// Reached by Close, Escape and accept. It saves the last choices for the next opening.
void dlgCalc::done(int result) {
    // A running calculation is ended by its own Cancel, not by closing.
    if (Calculating()) return;
    CalcLastCategory = lstCategory->currentItem() ? lstCategory->currentItem()->text() : QString();
    CalcLastFunction = lstFunction->currentItem() ? lstFunction->currentItem()->text() : QString();
    // A list with no current row is saved as source 0.
    CalcLastSource = static_cast<std::int16_t>(std::max(lstCh->currentRow(), 0));
    CalcLastValue = cboNumber->currentText();
    QDialog::done(result);
}

void dlgCalc::closeEvent(QCloseEvent* event) {
    // The title bar's close is ignored while a job runs, matching done().
    if (Calculating()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

bool dlgCalc::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cboNumber->lineEdit() && event->type() == QEvent::KeyPress) {
        char16_t key = TypedCharacter(static_cast<QKeyEvent*>(event)->text());
        // A key with a typed character that FilterNumberKey maps to 0 is swallowed. Keys with no
        // character, such as arrows, pass through.
        if (key != 0 && FilterNumberKey(key) == 0) return true;
    }
    return QDialog::eventFilter(watched, event);
}

void dlgCalc::lstCategory_Click() {
    const int row = lstCategory->currentRow();
    // Clearing the function list also reports row -1, which empties and disables the value box
    // through lstFunction_Click.
    lstFunction->clear();
    if (row < 0 || row >= static_cast<int>(Catalogue.Categories.size())) return;
    const bool loading = Loading;
    // The previous Loading value is restored afterwards, because the constructor calls this while
    // already loading.
    Loading = true;  // filling the list selects nothing yet
    for (const CalcFunction& f : Catalogue.Categories[row].Functions) lstFunction->addItem(f.Name);
    Loading = loading;
    // Outside loading, the first function is selected, which composes the formula through
    // lstFunction_Click.
    if (!Loading) lstFunction->setCurrentRow(0);
}

void dlgCalc::lstFunction_Click() {
    const QString name = lstFunction->currentItem() ? lstFunction->currentItem()->text() : QString();
    const std::int32_t unit = Catalogue.FunctionUnit(name);
    // Only a function whose catalogue unit is non-zero takes a value. Its unit text, followed by a
    // colon, becomes the label.
    if (unit != 0 && !name.isEmpty()) {
        cboNumber->setEnabled(true);
        lblNumber->setText(CalcCatalogue::UnitText(static_cast<std::int16_t>(unit)) + u':');
    } else {
        cboNumber->setEnabled(false);
        lblNumber->setText(QString());
    }
    if (!Loading) ComposeFormula();
}

void dlgCalc::cboNumber_Change() {
    float value = 0;
    const bool number = ValueToFloat(cboNumber->currentText(), value);
    QPalette palette = cboNumber->lineEdit()->palette();
    // Text that does not convert to a number turns red, and the formula box keeps the last value
    // that did convert.
    palette.setColor(QPalette::Text, number ? QApplication::palette().color(QPalette::Text) : QColor(Qt::red));
    cboNumber->lineEdit()->setPalette(palette);
    if (number) ComposeFormula();
}

void dlgCalc::ComposeFormula() {
    // With no source row there is nothing to compose, so Formula and the formula box keep their
    // previous state.
    if (Loading || lstCh->currentRow() < 0) return;
    Formula.DstCh = static_cast<std::int16_t>(cboChDst->currentIndex());
    Formula.SrcCh = static_cast<std::int16_t>(lstCh->currentRow());
    Formula.Func = lstFunction->currentItem() ? lstFunction->currentItem()->text() : QString();
    Formula.FuncType = Catalogue.FunctionType(Formula.Func);
    // Both values are reset so a function without a value does not carry one over from the
    // previous function. Type 2 reads an integer value, type 3 a float, and other types read none.
    Formula.IntParam = 0;
    Formula.FloatParam = 0;
    // A value that does not convert shows as 0.
    if (Formula.FuncType == 2) ValueToInt(cboNumber->currentText(), Formula.IntParam);
    if (Formula.FuncType == 3) ValueToFloat(cboNumber->currentText(), Formula.FloatParam);
    cboFormula->setEditText(FormulaBoxText(Formula));
}

void dlgCalc::SelectFunction(const QString& name) {
    const auto found = lstFunction->findItems(name, Qt::MatchExactly);
    if (!found.isEmpty()) lstFunction->setCurrentItem(found[0]);
}

// Applies an entry picked from the formula history. It is parsed into a copy with the current
// destination, and text that fails to parse or check changes nothing.
void dlgCalc::cboFormula_Click(int index) {
    if (Loading || index < 0) return;
    ChannelFormula chosen = Formula;
    chosen.DstCh = static_cast<std::int16_t>(cboChDst->currentIndex());
    if (!ParseFormula(Catalogue, cboFormula->itemText(index), chosen) || !::CheckFormula(Catalogue, chosen)) return;
    Formula = chosen;
    const QString text = cboFormula->itemText(index);
    // The widgets are set under Loading so their signals do not recompose and replace the chosen
    // history text.
    Loading = true;
    // An operator's left operand is its destination: the list shows it.
    cboChDst->setCurrentIndex(Formula.DstCh);
    lstCh->setCurrentRow(Formula.SrcCh);
    const std::int16_t category = Catalogue.FindCategory(Formula.Func);
    // A function missing from every category leaves the category and function lists as they were.
    if (category >= 0) {
        lstCategory->setCurrentRow(category);
        SelectFunction(Formula.Func);
        lstFunction_Click();
    }
    if (Formula.FuncType == 2) cboNumber->setEditText(QString::number(Formula.IntParam));
    if (Formula.FuncType == 3) cboNumber->setEditText(FormulaValueText(Formula.FloatParam));
    // The edit field is left showing the chosen history text exactly as it was stored.
    cboFormula->setEditText(text);
    Loading = false;
}

// Wraps the catalogue check. With show set, a refusal is reported with the formula as the title,
// and focus moves to the value box when the rule broken concerns the value.
bool dlgCalc::CheckFormula(bool show) {
    FormulaRefusal refusal;
    if (::CheckFormula(Catalogue, Formula, &refusal)) return true;
    if (show) {
        if (refusal.ValueRule) cboNumber->setFocus();
        MsgBox(refusal.Message, MB_ICONEXCLAMATION, FormulaText(Formula), this);
    }
    return false;
}

bool dlgCalc::CollectSelectedBlocks() {
    // Rebuilt from the list on every call, so the selection is read at the moment of calculating.
    SelectedBlocks.assign(lstBlocks->count(), false);
    bool any = false;
    for (int b = 0; b < lstBlocks->count(); ++b) {
        SelectedBlocks[b] = lstBlocks->item(b)->isSelected();
        any = any || SelectedBlocks[b];
    }
    if (any) return true;
    // With no block selected, the Blocks tab is shown and its list focused so a block can be
    // picked.
    MsgBox(QStringLiteral("No Blocks selected!"), MB_ICONEXCLAMATION, Caption, this);
    tabBlocks->setCurrentIndex(0);
    lstBlocks->setFocus();
    return false;
}

void dlgCalc::ShowProgress() {
    const int action = job_.Action();
    // The job's action index points into running_, the copy kept for labels, because the formulas
    // themselves were moved into the job.
    if (action >= 0 && action < static_cast<int>(running_.size())) lblCalc->setText(FormulaText(running_[action]));
    const int block = job_.Control.Block;
    // Blocks are counted from 0 but shown from 1, so block 2 reads "Block 3...". A negative block
    // leaves the status text as it was.
    if (block >= 0) lblStatus->setText(QStringLiteral("Block ") + QString::number(block + 1) + QStringLiteral("..."));
    pbrStatus->setValue(job_.Control.Percent);
}

void dlgCalc::Calculate(std::vector<ChannelFormula> formulas, std::function<void()> after) {
    controls_->setEnabled(false);
    running_ = formulas;
    lblStatus->setText(QStringLiteral("Status:"));
    pbrStatus->setValue(0);
    cmdStop->setEnabled(true);
    pbProgress->show();
    // The callback runs once the job ends. It shows the final progress, enables Undo for the
    // channel that CalcRun can restore, redraws the main window, then reports any non-finite
    // results under the last formula's text.
    job_.Start(std::move(formulas), SelectedBlocks, [this, after = std::move(after)](const CalcJob::Result& result) {
        progressTimer_->stop();
        ShowProgress();
        const std::int16_t d = Run.UndoChannel;
        if (d >= 0) {
            // UndoChannel is a 0-based index, so channel 2 gives the button text "&Undo (Ch3)".
            cmdUndo->setText(QStringLiteral("&Undo (Ch") + QString::number(d + 1) + u')');
            cmdUndo->setEnabled(true);
        }
        lblStatus->setText(QStringLiteral("Draw..."));
        if (drawMain_) drawMain_();
        pbProgress->hide();
        if (!result.NotFinite.empty())
            MsgBox(NotFiniteMessage(result.NotFinite), MB_ICONEXCLAMATION, FormulaText(running_.back()), this);
        // after runs before the window is re-enabled, so it updates the lists while no input can
        // interfere.
        after();
        controls_->setEnabled(true);
    });
    // The panel shows the starting state at once instead of waiting for the first timer tick.
    ShowProgress();
    progressTimer_->start();
}

void dlgCalc::cmdOk_Click() {
    const QString typed = cboFormula->currentText().trimmed();
    // A function's text writes into the list's channel, an operator's into its
    // left operand. A text that is refused changes no destination.
    ChannelFormula parsed = Formula;
    // Parsing starts from the current Formula with the destination taken from the list. A typed
    // operator's left operand can then replace that destination.
    parsed.DstCh = static_cast<std::int16_t>(cboChDst->currentIndex());
    FormulaRefusal refusal;
    ParseFormula(Catalogue, typed, parsed, &refusal);
    // A non-empty message means the text was refused. With list index 2, the title begins "Ch3 = "
    // followed by the typed text.
    if (!refusal.Message.isEmpty()) {
        // The record cannot show what was typed: the title quotes the text.
        MsgBox(refusal.Message, MB_ICONEXCLAMATION,
               QStringLiteral("Ch") + QString::number(parsed.DstCh + 1) + QStringLiteral(" = ") + typed, this);
        return;
    }
    // The parsed formula becomes Formula for the check and the calculation. The previous formula
    // is restored if the check fails or no block is selected.
    const ChannelFormula kept = std::exchange(Formula, parsed);
    if (!CheckFormula(true) || !CollectSelectedBlocks()) {
        Formula = kept;
        return;
    }
    // The list shows the channel written.
    Loading = true;
    cboChDst->setCurrentIndex(Formula.DstCh);
    Loading = false;
    Calculate({Formula}, [this] {
        const QString text = cboFormula->currentText();
        const int current = cboFormula->currentIndex();
        // The text is added to the top of the history unless the current entry already holds it.
        if (current < 0 || cboFormula->itemText(current) != text) {
            Loading = true;
            cboFormula->insertItem(0, text);
            cboFormula->setCurrentIndex(0);
            Loading = false;
        }
        // The calculated formula is also appended to the action list and selected under Loading,
        // so selecting it does not show it again.
        Actions.push_back(Formula);
        Loading = true;
        lstAction->addItem(FormulaText(Formula));
        lstAction->setCurrentRow(lstAction->count() - 1);
        Loading = false;
    });
}

void dlgCalc::UndoCalculation() {
    // When CalcRun has nothing to undo, nothing changes.
    if (!Run.UndoCalculation()) return;
    cmdUndo->setText(QStringLiteral("&Undo"));
    cmdUndo->setEnabled(false);
    if (drawMain_) drawMain_();
}

void dlgCalc::cmdReload_Click() {
    const int channel = lstCh->currentRow();
    if (channel < 0) return;
    // Reloads the source channel in every block, whether or not the block is selected.
    for (std::size_t b = 0; b < Document.Caches.size(); ++b) {
        bool full = true;
        ReloadChannelCache(static_cast<std::int16_t>(b), static_cast<std::int16_t>(channel), full);
    }
    if (drawMain_) drawMain_();
}

void dlgCalc::cmdBlock_Click(int index) {
    for (int b = 0; b < lstBlocks->count(); ++b) {
        QListWidgetItem* item = lstBlocks->item(b);
        switch (index) {
        case 0: item->setSelected(true); break;
        case 1: item->setSelected(false); break;
        case 2: item->setSelected(!item->isSelected()); break;
        // Only Active selects just the document's current block and clears every other block.
        default: item->setSelected(b == Document.Header.CurBlock); break;
        }
    }
}

void dlgCalc::tabBlocks_Click() {
    const bool blocks = tabBlocks->currentIndex() == 0;
    frBlocks->setVisible(blocks);
    frAction->setVisible(!blocks);
    (blocks ? frBlocks : frAction)->raise();
}
