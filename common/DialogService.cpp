/*
 * Routes every message box and file dialog to the handler set by SetDialogHandler, or to one
 * process-wide RealDialogs while none is set. RealDialogs turns the style bits into a Qt icon, a
 * button set and a default button, shows a modal QMessageBox, and maps the clicked button back to
 * an ID* answer. For file dialogs it turns each (description, patterns) pair into Qt filter text,
 * shows a QFileDialog, and maps the chosen filter back to its 0-based index in the request.
 * SetDialogHandler returns the previous handler so a caller can put it back.
 */
#include "DialogService.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

namespace {

// The Qt filter text of one (description, patterns) pair. The description is
// shown as it is; the patterns follow in parentheses for the dialog to read.
QString QtFilter(const std::pair<QString, QString>& filter) {
    QStringList patterns;
    // Empty parts are skipped and spaces trimmed, so ("Text Files", "*.txt; *.*") gives "Text
    // Files (*.txt *)".
    for (QString pattern : filter.second.split(u';', Qt::SkipEmptyParts)) {
        pattern = pattern.trimmed();
        if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");  // every file, with or without a dot
        if (!pattern.isEmpty()) patterns << pattern;
    }
    // A pair with no usable pattern still matches every file rather than none.
    if (patterns.isEmpty()) patterns << QStringLiteral("*");
    return filter.first + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

class RealDialogs : public DialogHandler {
public:
    int MsgBox(const QString& text, int style, const QString& title, QWidget* owner) override {
        QMessageBox box(owner);
        box.setWindowTitle(title);
        box.setTextFormat(Qt::PlainText);
        QString shown = text;
        // Texts built with CR LF breaks, such as FileErrorText's, show one line break each.
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        box.setText(shown);
        // Bits 0xF0 pick the icon: MB_YESNO | MB_ICONQUESTION (0x24) gives 0x20, Question; any
        // other value shows no icon.
        switch (style & 0xF0) {
            case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
            case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
            case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
            case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
            default: break;
        }
        struct Button {
            QMessageBox::StandardButton button;
            int answer;
        };
        std::vector<Button> buttons;
        // The low four bits pick the buttons; a value with no case, such as 0x6, shows OK alone,
        // like MB_OK.
        switch (style & 0xF) {
            case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
            case MB_ABORTRETRYIGNORE:
                buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
                break;
            case MB_YESNOCANCEL:
                buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
                break;
            case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
            case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
            default: buttons = {{QMessageBox::Ok, IDOK}}; break;
        }
        QMessageBox::StandardButtons set;
        for (const Button& b : buttons) set |= b.button;
        box.setStandardButtons(set);
        // DEFBUTTON3 is tested first; MB_YESNO | MB_DEFBUTTON2 (0x104) gives index 1, No. An index
        // past the buttons, such as DEFBUTTON3 with Yes and No, leaves Qt's own default.
        const std::size_t defaultIndex = (style & MB_DEFBUTTON3) ? 2 : (style & MB_DEFBUTTON2) ? 1 : 0;
        if (defaultIndex < buttons.size()) box.setDefaultButton(buttons[defaultIndex].button);
        box.exec();
        // A clicked button that is none of the listed ones gives the answer of a box closed
        // without a choice.
        const auto clicked = box.standardButton(box.clickedButton());
        for (const Button& b : buttons)
            if (b.button == clicked) return b.answer;
        return MsgBoxCancelAnswer(style);
    }

    FileDialogAnswer FileDialog(const FileDialogRequest& request) override {
        QFileDialog dialog(request.Owner, request.Title, request.Folder);
        dialog.setAcceptMode(request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Only an open dialog with MustExist is limited to existing files; a save dialog accepts
        // any name.
        dialog.setFileMode(request.MustExist && !request.Save ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        // The caller asks about replacing and creating files itself.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setOption(QFileDialog::HideNameFilterDetails, true);
        QStringList filters;
        for (const auto& filter : request.Filters) filters << QtFilter(filter);
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters);
            // A FilterIndex outside the list, negative or too large, selects the first filter.
            dialog.selectNameFilter(filters.value(request.FilterIndex, filters.front()));
        }
        if (!request.FileName.isEmpty()) dialog.selectFile(request.FileName);
        FileDialogAnswer answer;
        // Starting from the requested index means a cancelled dialog, or a filter matched by
        // neither text below, reports the index the caller asked for.
        answer.FilterIndex = request.FilterIndex;
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return answer;
        answer.Accepted = true;
        answer.FileName = dialog.selectedFiles().front();
        // With the details hidden the dialog names the filter by its description alone.
        const QString selected = dialog.selectedNameFilter();
        for (qsizetype i = 0; i < filters.size(); ++i) {
            // filters holds one entry per request filter in the same order, so i also indexes
            // request.Filters; simplified() matches a description whose spaces the dialog
            // collapsed.
            if (selected == filters[i] || selected == request.Filters[i].first.simplified()) {
                answer.FilterIndex = static_cast<int>(i);
                break;
            }
        }
        return answer;
    }
};

// Built on first use only, so no Qt dialog object exists while a handler answers every call.
RealDialogs& Real() {
    static RealDialogs real;
    return real;
}

// Null selects the real dialogs; the pointer is not owned here.
DialogHandler* current = nullptr;

DialogHandler& Handler() { return current ? *current : Real(); }

}  // namespace

// Both Cancel styles, and any unknown style, give IDCANCEL; MB_OK gives IDOK, since OK is its only
// button.
int MsgBoxCancelAnswer(int style) {
    switch (style & 0xF) {
        case MB_OK: return IDOK;
        case MB_ABORTRETRYIGNORE: return IDABORT;
        case MB_YESNO: return IDNO;
        default: return IDCANCEL;
    }
}

int MsgBox(const QString& text, int style, const QString& title, QWidget* owner) {
    return Handler().MsgBox(text, style, title, owner);
}

FileDialogAnswer ShowFileDialog(const FileDialogRequest& request) { return Handler().FileDialog(request); }

// The handler is only pointed to; it must outlive its installation, and restoring the returned
// pointer undoes the call.
DialogHandler* SetDialogHandler(DialogHandler* handler) {
    DialogHandler* previous = current;
    current = handler;
    return previous;
}
