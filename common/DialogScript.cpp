/*
 * Scripts the answers to dialogs for a run: the object installs itself as the dialog handler and
 * restores the one it replaced when destroyed, so nested scripts must end in reverse order. Queued
 * answers are used first in, first out. Each shown dialog is recorded, and one shown with no
 * answer left is counted as unanswered.
 */
#include "DialogScript.h"

DialogScript::DialogScript() { previous_ = SetDialogHandler(this); }

DialogScript::~DialogScript() { SetDialogHandler(previous_); }

void DialogScript::AnswerMsgBox(int answer) { msgAnswers_.push_back(answer); }

void DialogScript::AnswerFile(const QString& fileName, int filterIndex) {
    fileAnswers_.push_back({true, fileName, filterIndex});
}

void DialogScript::CancelFile() { fileAnswers_.push_back({}); }

int DialogScript::MsgBox(const QString& text, int style, const QString& title, QWidget*) {
    Shown shown;
    shown.Text = text;
    shown.Style = style;
    shown.Title = title;
    if (msgAnswers_.empty()) {
        ++unanswered_;
        // Out of answers, a message box gets the cancel answer for its style.
        shown.Answer = MsgBoxCancelAnswer(style);
    } else {
        shown.Answer = msgAnswers_.front();
        msgAnswers_.pop_front();
    }
    shown_.push_back(shown);
    return shown.Answer;
}

FileDialogAnswer DialogScript::FileDialog(const FileDialogRequest& request) {
    Shown shown;
    shown.IsFileDialog = true;
    shown.Title = request.Title;
    shown.File = request;
    FileDialogAnswer answer;
    answer.FilterIndex = request.FilterIndex;
    if (fileAnswers_.empty()) {
        ++unanswered_;
    } else {
        const FileReply reply = fileAnswers_.front();
        fileAnswers_.pop_front();
        answer.Accepted = reply.accept;
        answer.FileName = reply.fileName;
        // A negative filter index in the reply keeps the request's.
        if (reply.filterIndex >= 0) answer.FilterIndex = reply.filterIndex;
    }
    shown.FileAnswer = answer;
    shown_.push_back(shown);
    return answer;
}
