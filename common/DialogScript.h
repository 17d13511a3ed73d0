// Test stand-in for a person at the dialogs: answers message boxes and file
// dialogs from queues and records what was shown. Never blocks: a dialog with
// no queued answer is cancelled.
#pragma once

#include "DialogService.h"

#include <deque>
#include <vector>

class DialogScript : public DialogHandler {
public:
    struct Shown {
        bool IsFileDialog = false;
        QString Text;  // message text
        int Style = 0;
        QString Title;
        FileDialogRequest File;  // the file dialog's request
        int Answer = 0;          // message-box answer given
        FileDialogAnswer FileAnswer;
    };

    // Installed for its lifetime.
    DialogScript();
    ~DialogScript() override;
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    void AnswerMsgBox(int answer);
    // filterIndex < 0 keeps the filter the dialog opened with.
    void AnswerFile(const QString& fileName, int filterIndex = -1);
    void CancelFile();

    const std::vector<Shown>& Dialogs() const { return shown_; }
    // Dialogs shown while their queue was empty.
    int Unanswered() const { return unanswered_; }

    int MsgBox(const QString& text, int style, const QString& title, QWidget* owner) override;
    FileDialogAnswer FileDialog(const FileDialogRequest& request) override;

private:
    struct FileReply {
        bool accept = false;
        QString fileName;
        int filterIndex = -1;
    };
    DialogHandler* previous_ = nullptr;
    std::deque<int> msgAnswers_;
    std::deque<FileReply> fileAnswers_;
    std::vector<Shown> shown_;
    int unanswered_ = 0;
};
