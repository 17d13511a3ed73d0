/*
 * Keeps the open and save dialog settings from one use to the next and runs each dialog through
 * ShowFileDialog. Show builds a FileDialogRequest from the kept folder, filters and 1-based filter
 * index, plus the title and proposed name, which are cleared as soon as they are read. It then
 * loops: each answer becomes an absolute, cleaned path, gets the chosen filter's extension when
 * saving, and is checked against the flags. A refused path reopens the dialog on that path. Only a
 * path that passes every check updates fileName_, fileTitle_, initDir_ and filterIndex_.
 */
#include "cFileDlg.h"

#include "DialogService.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

// A new user's data belong in the home folder, not among the programs and
// plug-ins beside the executable.
cFileDlg::cFileDlg() { SetInitDir(QDir::homePath()); }

void cFileDlg::SethwndOwner(QWidget* hWnd) { owner_ = hWnd; }
QString cFileDlg::InitDir() const { return initDir_; }
void cFileDlg::SetInitDir(const QString& lpInitDir) { initDir_ = lpInitDir; }
void cFileDlg::SetDialogTitle(const QString& lpDialogTitle) { dialogTitle_ = lpDialogTitle; }

// The text is parsed only when it changes, so calling again with the same filter keeps the filter
// the user chose last; a new text resets the index to 0, which Show opens as the first filter.
void cFileDlg::SetFilter(const QString& lpFilter) {
    if (lpFilter == filterText_) return;
    filterText_ = lpFilter;
    filters_ = ParseFilter(lpFilter);
    filterIndex_ = 0;
}

std::int32_t cFileDlg::FilterIndex() const { return filterIndex_; }
void cFileDlg::SetFilterIndex(std::int32_t lpFilterIndex) { filterIndex_ = lpFilterIndex; }
QString cFileDlg::Filename() const { return fileName_; }
QString cFileDlg::FileTitle() const { return fileTitle_; }
void cFileDlg::SetCustomName(const QString& FName) { customName_ = FName; }
std::int32_t cFileDlg::OpenFlags() const { return openFlags_; }
void cFileDlg::SetOpenFlags(std::int32_t lFlags) { openFlags_ = lFlags; }
std::int32_t cFileDlg::SaveFlags() const { return saveFlags_; }
void cFileDlg::SetSaveFlags(std::int32_t lFlags) { saveFlags_ = lFlags; }

bool cFileDlg::ShowOpen() { return Show(false); }
bool cFileDlg::ShowSave() { return Show(true); }

std::vector<std::pair<QString, QString>> cFileDlg::ParseFilter(const QString& filter) {
    std::vector<std::pair<QString, QString>> pairs;
    const QStringList parts = filter.split(u'|');
    // Parts are taken two at a time and an odd last part is dropped: "A|*.a|B|*.b|" splits into
    // five parts, the fifth empty, and gives two pairs.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // An empty part ends the list, so nothing after it is read: "A||B|*.b" gives no pairs at
        // all.
        if (parts[i].isEmpty() || parts[i + 1].isEmpty()) break;
        pairs.emplace_back(parts[i], parts[i + 1]);
    }
    return pairs;
}

QString cFileDlg::FilterExtension(int filter, const QString& fileName) const {
    if (filter < 0 || filter >= static_cast<int>(filters_.size())) return {};
    // A name with a dot after its last "/" is kept as typed, so "spool.old" does not become
    // "spool.old.bin".
    if (ExtractFileTitle(fileName).contains(u'.')) return {};
    // The first pattern of the filter names the extension: "*.bin" gives ".bin";
    // "*", "*.*" and patterns with wildcards in the extension give none.
    const QString pattern = filters_[filter].second.section(u';', 0, 0).trimmed();
    if (!pattern.startsWith(QLatin1String("*."))) return {};
    const QString extension = pattern.mid(1);
    // "*." leaves a lone "." that is too short, and "*.*" leaves ".*", which fails on its "*".
    if (extension.size() < 2 || extension.contains(u'*') || extension.contains(u'?')) return {};
    return extension;
}

bool cFileDlg::Show(bool save) {
    const std::int32_t flags = save ? saveFlags_ : openFlags_;
    FileDialogRequest request;
    request.Save = save;
    request.Owner = owner_;
    request.Title = dialogTitle_;
    request.Folder = initDir_;
    request.FileName = customName_;
    request.Filters = filters_;
    const auto count = static_cast<std::int32_t>(filters_.size());
    // 0 or a number past the list opens on the first filter.
    request.FilterIndex = filterIndex_ >= 1 && filterIndex_ <= count ? filterIndex_ - 1 : 0;
    request.MustExist = (flags & OFN_FILEMUSTEXIST) != 0;

    // The title and the proposed name last for this dialog only.
    dialogTitle_.clear();
    customName_.clear();

    const QString boxTitle = !request.Title.isEmpty() ? request.Title
                             : save                   ? QStringLiteral("Save As")
                                                      : QStringLiteral("Open");
    for (;;) {
        const FileDialogAnswer answer = ShowFileDialog(request);
        if (!answer.Accepted || answer.FileName.isEmpty()) return false;
        // A relative answer is resolved against the folder the dialog opened in; cleanPath removes
        // "." and ".." parts and doubled slashes.
        QString path = QDir::cleanPath(QDir(request.Folder).absoluteFilePath(answer.FileName));
        // The extension is added before the existence test, so the overwrite and create prompts
        // check the name that will actually be used.
        if (save) path += FilterExtension(answer.FilterIndex, path);
        const bool exists = QFileInfo::exists(path);

        // A refused choice opens the dialog again on the name the user gave.
        request.FileName = path;
        request.Folder = QFileInfo(path).absolutePath();
        request.FilterIndex = answer.FilterIndex;
        if ((flags & OFN_FILEMUSTEXIST) && !exists) {
            MsgBox(path + QStringLiteral("\r\nFile not found.\r\nCheck the file name and try again."),
                   MB_OK | MB_ICONEXCLAMATION, boxTitle, owner_);
            continue;
        }
        if (save && (flags & OFN_OVERWRITEPROMPT) && exists &&
            MsgBox(path + QStringLiteral(" already exists.\r\nDo you want to replace it?"),
                   MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2, boxTitle, owner_) != IDYES)
            continue;
        // This test has no save condition, so a create flag also asks in the open dialog; any
        // answer but Yes reopens it.
        if ((flags & OFN_CREATEPROMPT) && !exists &&
            MsgBox(path + QStringLiteral(" does not exist.\r\nDo you want to create it?"),
                   MB_YESNO | MB_ICONQUESTION, boxTitle, owner_) != IDYES)
            continue;

        fileName_ = path;
        fileTitle_ = ExtractFileTitle(path);
        // The folder without its closing "/", except for the root itself.
        const qsizetype slash = path.lastIndexOf(u'/');
        // "/data/spool.bin" gives "/data", while "/spool.bin", whose slash is at 0, gives "/".
        initDir_ = slash > 0 ? path.left(slash) : QStringLiteral("/");
        // An index outside the filter list keeps the previous filterIndex_.
        if (answer.FilterIndex >= 0 && answer.FilterIndex < count) filterIndex_ = answer.FilterIndex + 1;
        return true;
    }
}

// With no "/", lastIndexOf gives -1 and mid(0) returns the whole text.
QString cFileDlg::ExtractFileTitle(const QString& lpsFileName) {
    return lpsFileName.mid(lpsFileName.lastIndexOf(u'/') + 1);
}

QString cFileDlg::ExtractPath(const QString& lpsFileName) {
    const qsizetype slash = lpsFileName.lastIndexOf(u'/');
    // "/data/x" gives "/data/", with the slash kept.
    return slash < 0 ? lpsFileName : lpsFileName.left(slash + 1);
}
