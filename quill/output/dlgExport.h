// The export dialog: the user picks channels, a reduction and the parts of
// the table, and the current block, the selection or every block is written
// as tab-separated text to a file or to the clipboard.
#pragma once

#include "TextExport.h"

#include <QDialog>
#include <QString>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QIODevice;

class dlgExport : public QDialog {
    Q_OBJECT

public:
    // Each shows the dialog modally; true when the user confirmed and the
    // text was written. A file is written only then, and replaced only by a
    // complete new one: a cancelled export leaves an existing file as it was.
    static bool SaveAll(QString& FileName);
    static bool CopyBlock();
    static bool SaveBlock(QString& FileName);
    static bool CopySelection();
    static bool SaveSelection(QString& FileName);

    // Tests answer the dialog instead of a person: called with the prepared
    // dialog in place of the modal loop (it ticks boxes and clicks buttons).
    using Answer = std::function<void(dlgExport&)>;
    static void SetAnswer(Answer answer);

    // The dialog's controls, by their names.
    std::array<QCheckBox*, 16> chkCh{};
    QCheckBox* chkInfo = nullptr;
    QCheckBox* chkHead = nullptr;
    QCheckBox* chkTime = nullptr;
    QComboBox* cboReduct = nullptr;
    QLabel* lblStatus = nullptr;
    QProgressBar* pbStatus = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdHelp = nullptr;

private:
    dlgExport(std::int16_t mode, const QString& target);

    static bool ShowExportDialog(std::int16_t mode, const QString& target);
    void PrepareExportDialog();
    void OnOk();
    bool ExportOneBlock();
    bool ExportAllBlocks();
    QString BuildText();
    bool StreamBlock(QIODevice& file, int lineEnds);
    bool WriteTarget(const std::function<bool(QIODevice&)>& write);

    ExportJob job_;
    bool exported_ = false;
    bool exporting_ = false;
    bool cancelled_ = false;
};
