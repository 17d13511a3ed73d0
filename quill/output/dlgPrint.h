// Quill's print dialog: prints the current block, or the selected samples,
// page by page at the main window's time scale and vertical scales.
#pragma once

#include "PrintLayout.h"

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPainter;
class QPrinter;
class QPushButton;
class QRadioButton;

class dlgPrint : public QDialog {
    Q_OBJECT

public:
    // Shows the dialog modally for the document's current block or its
    // selection; graphAreaHeight is the height of the main window's graph
    // area, in which the graphs' positions are measured.
    static void ShowPrint(std::int32_t graphAreaHeight);

    // Tests answer the dialog instead of a person: called with the loaded
    // dialog in place of its modal loop.
    using Answer = std::function<void(dlgPrint&)>;
    static void SetAnswer(Answer answer);

    QGroupBox* frPrintWhat = nullptr;
    QCheckBox* chkHeader = nullptr;
    QCheckBox* chkTime = nullptr;
    QCheckBox* chkChannel = nullptr;
    QGroupBox* frStyle = nullptr;
    std::array<QRadioButton*, 2> optColor{};
    QLabel* lblLine = nullptr;
    QComboBox* cboLine = nullptr;
    QLabel* lblPrinter = nullptr;
    QLabel* lblStatus = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdSetup = nullptr;
    QPushButton* cmdHelp = nullptr;

    // The run's state, for the caller's and the tests' eyes.
    std::int32_t First = 0;
    std::int32_t Last = 0;
    bool Printing = false;
    PrintLayout Layout;
    // The PDF file the last finished run wrote, when it printed to one.
    QString PrintedFile;

private:
    explicit dlgPrint(std::int32_t graphAreaHeight);
    ~dlgPrint() override;

    void Load();
    // False (after the message) when nothing can be printed to.
    bool Activate();
    void cmdSetup_Click();
    void cmdOk_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();
    void EnableControls();
    bool SelectPrinter(QString& error);
    bool ComputeLayout(QString& error);
    bool PrintPage(std::int32_t page, QString& error);
    bool CancelCheck();
    void SetStatus(const QString& text);
    void Discard();
    PrintOptions Options() const;
    // What a run's error adds to its text: the PDF file's name and the
    // reason, or the reason alone on a printer.
    QString WhichFile(const QString& reason) const;
    QFont PageFont() const;

    std::int32_t graphAreaHeight_ = 0;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    QString pdfTarget_;    // the file the user chose; the run writes beside it first
    QString pdfReplaced_;  // the file that takes the run's file: a link's target
    // The run's own descriptor of that file, open from the run's start,
    // so its sync reports what the printer's writes and close did not.
    int partFd_ = -1;
    // The mode that file takes once read back, when it forbids the reading; else -1.
    int partMode_ = -1;
};
