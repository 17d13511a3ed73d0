// The main toolbar's customize dialog: its buttons listed by their
// Description, each shown or hidden and moved up or down; OK applies the
// new order and visibility to the toolbar.
#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;
class QToolBar;

class dlgToolbarCustomize : public QDialog {
    Q_OBJECT

public:
    dlgToolbarCustomize(QToolBar* toolbar, QWidget* parent = nullptr);

    // Shows the dialog modally for the toolbar; true when OK applied changes.
    static bool Customize(QToolBar* toolbar, QWidget* owner = nullptr);

    QListWidget* lstButtons = nullptr;
    QPushButton* cmdUp = nullptr;
    QPushButton* cmdDown = nullptr;
    QPushButton* cmdReset = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

    void MoveCurrent(int step);
    // Puts the toolbar's buttons back in the order they were built, all shown.
    void Reset();

private:
    void Fill(bool designOrder);
    void Apply();

    QToolBar* toolbar_;
};
