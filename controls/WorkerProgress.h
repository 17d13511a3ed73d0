// A long job as a BackgroundJob while the window thread waits for it: a
// progress dialog with Cancel shows once the wait passes its delay, and until
// then the user's input is held back. Open, Append and the X-Y view's
// channel loading run through it.
#pragma once

#include <QString>

#include <atomic>
#include <functional>

class QProgressDialog;
class QWidget;

struct WorkerProgress {
    QString Text;   // the dialog's line
    QString Title;  // its caption
    QWidget* Parent = nullptr;
    int DelayMs = 500;  // the wait before the dialog shows
    // Called with the dialog as soon as it is made, before the work starts
    // (tests press Cancel there).
    std::function<void(QProgressDialog&)> Hook;
};

// Runs work as a background job; the bar follows fraction() (0..1) every
// 15 ms. work gets the cancel flag and should stop early once it is set.
// Returns false when the user cancelled. Input held back meanwhile reaches
// the windows after the job, in order; once the dialog shows it is dropped,
// as the dialog is modal. The work has its data to itself
// until it returns; the window thread only reads the counters fraction reads.
bool RunWithProgress(const WorkerProgress& how, const std::function<void(const std::atomic<bool>& cancel)>& work,
                     const std::function<double()>& fraction);
