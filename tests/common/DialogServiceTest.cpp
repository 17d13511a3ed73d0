/*
 * Opens the real Qt dialogs through MsgBox and ShowFileDialog, and inspects and answers them from
 * inside their own modal loop. WhenShown must be armed before the blocking call, because control
 * only comes back once the dialog has closed. Its timer runs during that modal loop and looks for
 * the active modal widget. Each test saves what the dialog showed into locals, clicks or accepts,
 * and then checks the call's return value against the choice it made.
 */
#include "DialogService.h"
#include "TestSupport.h"

#include <QPushButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Acts on the first modal dialog of type T as soon as it is open.
template <class T>
void WhenShown(std::function<void(T*)> act) {
    // The timer has no parent and deletes itself with deleteLater once it has acted. Polling every
    // 5 ms is needed because the dialog only comes into being inside the blocking call.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // A tick that finds no modal widget, or one of another type, does nothing, and polling
        // goes on.
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // The timer is stopped before act runs, so that no later tick reaches act while the
            // dialog is closing, and act runs exactly once.
            timer->stop();
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start();
}

}  // namespace

TEST(DialogService, RealMessageBoxShowsTheStyleAndReturnsTheButton) {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    WhenShown<QMessageBox>([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        // The default button is mapped back to its standard button. MB_DEFBUTTON2 on a
        // yes/no/cancel box makes the second button, No, the default.
        defaultButton = box->standardButton(box->defaultButton());
        box->button(QMessageBox::No)->click();
    });
    const int answer = MsgBox(QStringLiteral("Save changes in \"a.qmc\"?\r\nReally?"),
                              MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, QStringLiteral("Quillmeter"));
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(title, QStringLiteral("Quillmeter"));
    // The "\r\n" in the given text is shown as a single "\n".
    EXPECT_EQ(text, QStringLiteral("Save changes in \"a.qmc\"?\nReally?"));
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_EQ(defaultButton, QMessageBox::No);
}

TEST(DialogService, RealFileDialogOpensOnTheRequestAndReportsTheChoice) {
    const QString folder = quilltest::CaseFolder(QStringLiteral("real"));
    QDir().mkpath(folder);
    // The empty file is created so that the ExistingFile mode, which MustExist asks for, accepts
    // the selection.
    QFile(folder + QStringLiteral("/a.qms")).open(QIODevice::WriteOnly);

    FileDialogRequest request;
    request.Title = QStringLiteral("Open settings");
    request.Folder = folder;
    request.Filters = {{QStringLiteral("Chart Files (*.qmc)"), QStringLiteral("*.qmc")},
                       {QStringLiteral("Setting Files"), QStringLiteral("*.qms;*.qmc")},
                       {QStringLiteral("All Files"), QStringLiteral("*.*")}};
    request.FilterIndex = 1;
    request.MustExist = true;
    QString title, shownFilter, directory;
    QStringList filters;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    WhenShown<QFileDialog>([&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        shownFilter = dialog->selectedNameFilter();
        directory = dialog->directory().absolutePath();
        mode = dialog->fileMode();
        // The third filter is chosen, so the answer's index (2) can be seen to come from the
        // dialog and not from the request (1).
        dialog->selectNameFilter(filters.value(2));
        dialog->selectFile(folder + QStringLiteral("/a.qms"));
        static_cast<QDialog*>(dialog)->accept();  // the file dialog's own accept checks the choice
    });
    const FileDialogAnswer answer = ShowFileDialog(request);
    EXPECT_EQ(title, QStringLiteral("Open settings"));
    // Each filter is shown as "title (patterns)", with ';' turned into a space and "*.*" shown as
    // "*". A title that already ends in its patterns gets them a second time.
    EXPECT_EQ(filters, (QStringList{QStringLiteral("Chart Files (*.qmc) (*.qmc)"),
                                    QStringLiteral("Setting Files (*.qms *.qmc)"), QStringLiteral("All Files (*)")}));
    EXPECT_EQ(shownFilter, QStringLiteral("Setting Files"));  // shown without its patterns
    EXPECT_EQ(directory, QDir(folder).absolutePath());
    EXPECT_EQ(mode, QFileDialog::ExistingFile);
    ASSERT_TRUE(answer.Accepted);
    EXPECT_EQ(answer.FileName, QDir(folder).absoluteFilePath(QStringLiteral("a.qms")));
    EXPECT_EQ(answer.FilterIndex, 2);
}
