/*
 * Lets the user reorder a toolbar's actions and show or hide them, in a modal list. The
 * constructor stamps each action once with its position in the DesignOrder property, then Fill
 * lists the actions as checkable rows. Up and Down move the current row, and Reset refills the
 * list in stamped order with every row checked. Only OK calls Apply, which rebuilds the toolbar
 * from the list's order and check marks. Cancel closes the dialog without touching the toolbar.
 */
#include "dlgToolbarCustomize.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Each button keeps its place of the design in this property, so that Reset
// can restore it.
constexpr const char* DesignOrder = "DesignOrder";

// Reads back the action pointer that Fill stored under Qt::UserRole; Apply relies on every row
// carrying one.
QAction* ActionOf(const QListWidgetItem* item) { return item->data(Qt::UserRole).value<QAction*>(); }

}  // namespace

dlgToolbarCustomize::dlgToolbarCustomize(QToolBar* toolbar, QWidget* parent) : QDialog(parent), toolbar_(toolbar) {
    setObjectName(QStringLiteral("dlgToolbarCustomize"));
    setWindowTitle(QStringLiteral("Customize Toolbar"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    lstButtons = new QListWidget(this);
    lstButtons->setObjectName(QStringLiteral("lstButtons"));
    lstButtons->setIconSize(QSize(16, 16));
    // The list is as wide as the text "Channel Calculation" plus 80 pixels of room.
    lstButtons->setMinimumWidth(lstButtons->fontMetrics().horizontalAdvance(QStringLiteral("Channel Calculation")) + 80);
    lstButtons->setMinimumHeight(lstButtons->fontMetrics().lineSpacing() * 16);
    cmdUp = new QPushButton(QStringLiteral("Move &Up"), this);
    cmdUp->setObjectName(QStringLiteral("cmdUp"));
    cmdDown = new QPushButton(QStringLiteral("Move &Down"), this);
    cmdDown->setObjectName(QStringLiteral("cmdDown"));
    cmdReset = new QPushButton(QStringLiteral("&Reset"), this);
    cmdReset->setObjectName(QStringLiteral("cmdReset"));
    cmdOk = new QPushButton(QStringLiteral("OK"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(lstButtons, 0, 0);
    auto* side = new QVBoxLayout;
    for (QPushButton* button : {cmdOk, cmdCancel, cmdReset}) side->addWidget(button);
    side->addSpacing(12);
    side->addWidget(cmdUp);
    side->addWidget(cmdDown);
    side->addStretch();
    grid->addLayout(side, 0, 1);
    // SetFixedSize makes the dialog take its layout's size hint and keeps the user from resizing
    // it.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    const QList<QAction*> actions = toolbar_->actions();
    for (int i = 0; i < actions.size(); ++i) {
        // Only unstamped actions get a stamp, so later openings keep the first order. For example,
        // A, B and C are stamped 0, 1 and 2. If the user then moves C to the front, the next
        // opening sees C, A, B with stamps 2, 0, 1, and Reset still gives A, B, C.
        if (!actions[i]->property(DesignOrder).isValid()) actions[i]->setProperty(DesignOrder, i);
    }
    Fill(false);

    connect(cmdUp, &QPushButton::clicked, this, [this] { MoveCurrent(-1); });
    connect(cmdDown, &QPushButton::clicked, this, [this] { MoveCurrent(1); });
    connect(cmdReset, &QPushButton::clicked, this, &dlgToolbarCustomize::Reset);
    connect(cmdOk, &QPushButton::clicked, this, [this] {
        Apply();
        accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool dlgToolbarCustomize::Customize(QToolBar* toolbar, QWidget* owner) {
    dlgToolbarCustomize dialog(toolbar, owner ? owner : QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}

void dlgToolbarCustomize::Fill(bool designOrder) {
    QList<QAction*> actions = toolbar_->actions();
    if (designOrder) {
        // A stable sort, so actions with equal stamps keep their current toolbar order.
        std::stable_sort(actions.begin(), actions.end(), [](const QAction* a, const QAction* b) {
            return a->property(DesignOrder).toInt() < b->property(DesignOrder).toInt();
        });
    }
    lstButtons->clear();
    for (QAction* action : actions) {
        QString description = action->property("Description").toString();
        // The caption is the Description property if set, otherwise "Separator" for a separator,
        // otherwise the tooltip.
        if (description.isEmpty()) description = action->isSeparator() ? QStringLiteral("Separator") : action->toolTip();
        auto* item = new QListWidgetItem(action->icon(), description, lstButtons);
        item->setData(Qt::UserRole, QVariant::fromValue(action));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // Reset checks every row; otherwise each check mark mirrors the action's current
        // visibility.
        item->setCheckState(designOrder || action->isVisible() ? Qt::Checked : Qt::Unchecked);
    }
    // On an empty toolbar there is no row 0, so no row becomes current; MoveCurrent then reads -1
    // and does nothing.
    lstButtons->setCurrentRow(0);
}

void dlgToolbarCustomize::MoveCurrent(int step) {
    const int row = lstButtons->currentRow();
    const int target = row + step;
    // Moves past either end are ignored: for example, row 0 with step -1 gives target -1.
    if (row < 0 || target < 0 || target >= lstButtons->count()) return;
    QListWidgetItem* item = lstButtons->takeItem(row);
    lstButtons->insertItem(target, item);
    lstButtons->setCurrentRow(target);
}

void dlgToolbarCustomize::Reset() { Fill(true); }

void dlgToolbarCustomize::Apply() {
    // Removing and adding again keeps each action (and its connections); only
    // its place and visibility change.
    QList<QAction*> order;
    for (int i = 0; i < lstButtons->count(); ++i) order << ActionOf(lstButtons->item(i));
    // Every listed action is removed and then appended in list order, so the toolbar ends up
    // exactly in that order, separators included.
    for (QAction* action : order) toolbar_->removeAction(action);
    for (int i = 0; i < lstButtons->count(); ++i) {
        QAction* action = order[i];
        toolbar_->addAction(action);
        // An unchecked row stays on the toolbar, hidden, so it is listed again, unchecked, the
        // next time.
        action->setVisible(lstButtons->item(i)->checkState() == Qt::Checked);
    }
}
