// The counter browser: lists the performance counters of this computer and
// returns the path of the one chosen.
#pragma once

#include "cSetupDialog.h"

#include <QStringList>

class QListWidget;
class QPushButton;

class dlgBrowseCounter : public cSetupDialog {
public:
    dlgBrowseCounter(const QString& caption, const QStringList& paths, const QString& current);
    // The selected counter's path; empty when none is selected.
    QString CounterPath() const;

private:
    QListWidget* lstCounter;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;
};
