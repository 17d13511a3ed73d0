// Base of the skeleton drivers' settings dialogs: modal, without an owner,
// captioned "<ADCName> Setup (v.<version>)", brought to the foreground when
// it appears.
#pragma once

#include <QDialog>

class cSetupDialog : public QDialog {
public:
    explicit cSetupDialog(const QString& caption);

protected:
    void showEvent(QShowEvent* event) override;
};
