// The configuration window: what a user reports when asking for support (the
// program, the system, the converter and its manager, the addresses) on four
// tabs, with a copy to the clipboard.
#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabBar;

class frmConfig : public QDialog {
    Q_OBJECT

public:
    explicit frmConfig(QWidget* parent = nullptr);

    static void ShowConfig(QWidget* owner = nullptr);

    // The texts of the tabs (CR LF line ends), built anew on every call.
    static QString ProgramText(const QString& title);
    static QString ConverterText();
    static QString AddressesText();

    QLabel* imgIcon = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* imgLogo = nullptr;
    QTabBar* tabInfo = nullptr;
    QPlainTextEdit* txtInfo = nullptr;
    QPushButton* cmdCopy = nullptr;
    QPushButton* cmdOk = nullptr;

    // The text of the tab last built, as the clipboard gets it.
    QString Info;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tabInfo_Click(int index);
    void cmdCopy_Click();
};
