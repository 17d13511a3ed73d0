// The graph-cursor style dialog: one of four shapes for the mark the graph
// views draw on a curve, kept in the Cursor setting.
#pragma once

#include <QDialog>

#include <array>

class QLabel;
class QPushButton;
class QRadioButton;

class dlgCursor : public QDialog {
    Q_OBJECT

public:
    // Brings the setting into 0..3 and selects its option.
    explicit dlgCursor(QWidget* parent = nullptr);

    // Shows the dialog modally; OK stores the style and loads its mark.
    static void ShowCursorStyle(QWidget* owner = nullptr);

    std::array<QRadioButton*, 4> optCursor{};
    std::array<QLabel*, 4> imgCur{};
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    // Esc does not cancel this dialog.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void cmdOk_Click();
};
