// Every message box and file dialog of the programs goes through here, so
// that a test can answer them (DialogScript) instead of a person.
#pragma once

#include <QString>

#include <utility>
#include <vector>

class QWidget;

// Message-box style: buttons + icon + default button.
inline constexpr int MB_OK = 0x0;
inline constexpr int MB_OKCANCEL = 0x1;
inline constexpr int MB_ABORTRETRYIGNORE = 0x2;
inline constexpr int MB_YESNOCANCEL = 0x3;
inline constexpr int MB_YESNO = 0x4;
inline constexpr int MB_RETRYCANCEL = 0x5;
inline constexpr int MB_ICONERROR = 0x10;
inline constexpr int MB_ICONQUESTION = 0x20;
inline constexpr int MB_ICONEXCLAMATION = 0x30;
inline constexpr int MB_ICONINFORMATION = 0x40;
inline constexpr int MB_DEFBUTTON2 = 0x100;
inline constexpr int MB_DEFBUTTON3 = 0x200;

// Message-box answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Shows a modal message box and returns the button chosen (an ID* value).
int MsgBox(const QString& text, int style = MB_OK, const QString& title = QString(), QWidget* owner = nullptr);
// The answer of a box closed without a choice: Cancel, No, Abort or OK.
int MsgBoxCancelAnswer(int style);

// One open or save dialog.
struct FileDialogRequest {
    bool Save = false;
    QWidget* Owner = nullptr;
    QString Title;     // empty: the dialog's own title
    QString Folder;    // folder it opens in
    QString FileName;  // name proposed in the name box
    // (description, patterns separated by ";") in order; FilterIndex selects one (0-based).
    std::vector<std::pair<QString, QString>> Filters;
    int FilterIndex = 0;
    bool MustExist = false;  // only existing files can be picked
};

struct FileDialogAnswer {
    bool Accepted = false;
    QString FileName;     // full path
    int FilterIndex = 0;  // 0-based index of the filter in use
};

FileDialogAnswer ShowFileDialog(const FileDialogRequest& request);

// What answers the dialogs; the real one shows Qt dialogs.
class DialogHandler {
public:
    virtual ~DialogHandler() = default;
    virtual int MsgBox(const QString& text, int style, const QString& title, QWidget* owner) = 0;
    virtual FileDialogAnswer FileDialog(const FileDialogRequest& request) = 0;
};

// Installs a handler (nullptr: the real dialogs again); returns the previous one.
DialogHandler* SetDialogHandler(DialogHandler* handler);
