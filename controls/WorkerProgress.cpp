#include "WorkerProgress.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>
#include <thread>

bool RunWithProgress(const WorkerProgress& how, const std::function<void(const std::atomic<bool>& cancel)>& work,
                     const std::function<double()>& fraction) {
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work(cancel);
        done = true;
    });

    QProgressDialog progress(how.Text, QStringLiteral("Cancel"), 0, 1000, how.Parent);
    progress.setWindowTitle(how.Title);
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(how.DelayMs);
    progress.setValue(0);
    QObject::connect(&progress, &QProgressDialog::canceled, [&cancel] { cancel = true; });
    if (how.Hook) how.Hook(progress);
    if (progress.wasCanceled()) cancel = true;
    if (!done) {
        QEventLoop loop;
        QTimer timer;
        timer.setInterval(15);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            progress.setValue(static_cast<int>(1000 * std::clamp(fraction(), 0.0, 1.0)));
            if (progress.wasCanceled()) cancel = true;
            if (done) loop.quit();
        });
        timer.start();
        if (!done) loop.exec();
    }
    worker.join();
    const bool cancelled = cancel || progress.wasCanceled();
    // Closing the dialog would report a cancel of its own.
    progress.disconnect();
    progress.close();
    return !cancelled;
}
