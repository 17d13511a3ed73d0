/*
 * Shows the given counter paths in a list with the current one selected, plus OK and Cancel; after
 * exec, CounterPath reads whichever row is left selected.
 */
#include "dlgBrowseCounter.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

dlgBrowseCounter::dlgBrowseCounter(const QString& caption, const QStringList& paths, const QString& current)
    : cSetupDialog(caption) {
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("&Counters:"), this);
    lstCounter = new QListWidget(this);
    lstCounter->setObjectName(QStringLiteral("lstCounter"));
    lstCounter->addItems(paths);
    label->setBuddy(lstCounter);
    // indexOf gives -1 when current is not among paths, so row 0 is selected instead; with no
    // paths there is no row and CounterPath returns empty.
    const int at = int(paths.indexOf(current));
    lstCounter->setCurrentRow(at >= 0 ? at : 0);

    auto* buttons = new QDialogButtonBox(this);
    cmdOk = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    cmdCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdOk->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double-click accepts the dialog just as OK does.
    connect(lstCounter, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

    layout->addWidget(label);
    layout->addWidget(lstCounter);
    layout->addWidget(buttons);
    resize(420, 300);
}

QString dlgBrowseCounter::CounterPath() const {
    const QListWidgetItem* item = lstCounter->currentItem();
    return item ? item->text() : QString();
}
