#include "WorkerProgress.h"

#include "BackgroundJob.h"

#include <QApplication>
#include <QEventLoop>
#include <QInputEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

bool IsUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

// Keeps the user's input from the windows while a job has not shown its
// progress window yet, so that no command runs in the middle of the job. What
// it held is given back in order once the job has ended; a progress window
// that shows is modal, and would have kept it from the windows anyway.
class InputHold : public QObject {
public:
    explicit InputHold(const QWidget& progress) : progress_(progress), shown_(progress.isVisible()) {
        qApp->installEventFilter(this);
    }
    ~InputHold() override { qApp->removeEventFilter(this); }
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

    void GiveBack() {
        qApp->removeEventFilter(this);
        for (auto& [receiver, event] : held_) {
            if (receiver) QCoreApplication::postEvent(receiver, event.release());
        }
        held_.clear();
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (shown_) return false;
        if (receiver == &progress_ && event->type() == QEvent::Show) {
            // From here the modal window keeps input from the windows; what
            // came before it would have been kept from them too.
            shown_ = true;
            held_.clear();
            return false;
        }
        if (!IsUserInput(event->type())) return false;
        // The progress window's own Cancel stays live.
        for (const QObject* o = receiver; o; o = o->parent())
            if (o == &progress_) return false;
        held_.emplace_back(receiver, std::unique_ptr<QEvent>(event->clone()));
        return true;
    }

private:
    const QWidget& progress_;
    bool shown_;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held_;
};

}  // namespace

bool RunWithProgress(const WorkerProgress& how, const std::function<void(const std::atomic<bool>& cancel)>& work,
                     const std::function<double()>& fraction) {
    QProgressDialog progress(how.Text, QStringLiteral("Cancel"), 0, 1000, how.Parent);
    progress.setWindowTitle(how.Title);
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(how.DelayMs);
    progress.setValue(0);

    QEventLoop loop;
    bool done = false;
    BackgroundJob job;
    QObject::connect(&progress, &QProgressDialog::canceled, [&job] { job.Cancel(); });
    // Made before the work starts, so that a Cancel pressed here is one the work sees.
    if (how.Hook) how.Hook(progress);
    if (progress.wasCanceled()) job.Cancel();
    job.Start([&work, &job] { work(job.CancelFlag()); },
              [&] {
                  done = true;
                  loop.quit();
              });
    InputHold hold(progress);
    QTimer timer;
    timer.setInterval(15);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        progress.setValue(static_cast<int>(1000 * std::clamp(fraction(), 0.0, 1.0)));
        if (progress.wasCanceled()) job.Cancel();
    });
    timer.start();
    while (!done) loop.exec();
    timer.stop();
    hold.GiveBack();
    const bool cancelled = job.CancelFlag() || progress.wasCanceled();
    // Closing the dialog would report a cancel of its own.
    progress.disconnect();
    progress.close();
    return !cancelled;
}
