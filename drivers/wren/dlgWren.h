// The converter module's settings form: the port it was found on, and Close.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class dlgWren : public QDialog {
public:
    dlgWren(const QString& name, bool detected, int port);

    QLabel* lblPort;
    QPushButton* cmdCancel;

protected:
    void showEvent(QShowEvent* event) override;
};
