// The open and save file dialogs of Quill and Spooler. One instance keeps its
// folder, filter and chosen filter from one dialog to the next; the title and
// the proposed name last for one dialog.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <utility>
#include <vector>

inline constexpr std::int32_t OFN_OVERWRITEPROMPT = 0x2;
inline constexpr std::int32_t OFN_HIDEREADONLY = 0x4;
inline constexpr std::int32_t OFN_FILEMUSTEXIST = 0x1000;
inline constexpr std::int32_t OFN_CREATEPROMPT = 0x2000;

class cFileDlg {
public:
    // Opens in the user's home folder; open flags 0x1004, save flags 0x2006.
    cFileDlg();

    void SethwndOwner(QWidget* hWnd);
    QString InitDir() const;
    void SetInitDir(const QString& lpInitDir);
    // Title of the next dialog only.
    void SetDialogTitle(const QString& lpDialogTitle);
    // "description|patterns|description|patterns..." (patterns separated by
    // ";"); a new text selects the first filter again, the same text keeps the
    // filter chosen last.
    void SetFilter(const QString& lpFilter);
    // 1-based filter of the last dialog; 0 after a new filter.
    std::int32_t FilterIndex() const;
    void SetFilterIndex(std::int32_t lpFilterIndex);
    QString Filename() const;
    QString FileTitle() const;
    // File name proposed by the next dialog only.
    void SetCustomName(const QString& FName);
    std::int32_t OpenFlags() const;
    void SetOpenFlags(std::int32_t lFlags);
    std::int32_t SaveFlags() const;
    void SetSaveFlags(std::int32_t lFlags);

    // True when a file was chosen; Filename, FileTitle, InitDir and
    // FilterIndex then describe it. A cancelled dialog changes none of them.
    // A name typed without an extension in the save dialog gets the one of
    // the filter chosen there ("spool" with "*.bin" gives spool.bin).
    bool ShowOpen();
    bool ShowSave();

    // The text after the last "/" (all of it when there is none).
    static QString ExtractFileTitle(const QString& lpsFileName);
    // The text up to and including the last "/" (all of it when there is none).
    static QString ExtractPath(const QString& lpsFileName);

    // The (description, patterns) pairs of a filter text; the list ends at the
    // first empty part or at a description without patterns.
    static std::vector<std::pair<QString, QString>> ParseFilter(const QString& filter);

private:
    bool Show(bool save);
    // The extension (".bin") the save dialog adds to fileName under filter
    // (0-based); empty when the name has one or the filter names none.
    QString FilterExtension(int filter, const QString& fileName) const;

    // Guarded: the instance lives for the whole run, the owner may close first.
    QPointer<QWidget> owner_;
    QString filterText_;
    std::vector<std::pair<QString, QString>> filters_;
    std::int32_t filterIndex_ = 0;
    QString fileName_;
    QString fileTitle_;
    QString initDir_;
    QString dialogTitle_;
    QString customName_;
    std::int32_t openFlags_ = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    std::int32_t saveFlags_ = OFN_CREATEPROMPT | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
};
