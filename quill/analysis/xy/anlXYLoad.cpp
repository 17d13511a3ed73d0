#include "anlXYLoad.h"

#include "anlXYData.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

int& Delay() {
    static int delay = 500;
    return delay;
}

std::function<void(QProgressDialog&)>& Hook() {
    static std::function<void(QProgressDialog&)> hook;
    return hook;
}

}  // namespace

void SetXYLoadProgressDelay(int milliseconds) { Delay() = milliseconds; }
void SetXYLoadProgressHook(std::function<void(QProgressDialog&)> hook) { Hook() = std::move(hook); }

bool LoadXYChannelWithProgress(anlXYData& data, bool isY, QWidget* parent) {
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    std::atomic<std::int64_t> loaded{0};
    bool complete = true;
    const double total = std::max<std::int32_t>(data.View.PointCount, 1);
    QProgressDialog progress(QStringLiteral("Loading channel ") +
                                 QString::number((isY ? data.ChannelY : data.ChannelX).Channel + 1),
                             QStringLiteral("Cancel"), 0, 1000, parent);
    progress.setWindowTitle(QStringLiteral("X-Y View"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(Delay());
    progress.setValue(0);
    QObject::connect(&progress, &QProgressDialog::canceled, [&cancel] { cancel = true; });
    if (Hook()) Hook()(progress);
    if (progress.wasCanceled()) cancel = true;
    // The worker has the data to itself until it is done; the window thread
    // only watches the counters.
    std::thread worker([&] {
        complete = data.LoadXYChannel(isY, &cancel, &loaded);
        done = true;
    });
    if (!done) {
        QEventLoop loop;
        QTimer timer;
        timer.setInterval(15);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            progress.setValue(static_cast<int>(1000 * std::min(loaded / total, 1.0)));
            if (progress.wasCanceled()) cancel = true;
            if (done) loop.quit();
        });
        timer.start();
        if (!done) loop.exec();
    }
    worker.join();
    // Closing the dialog would report a cancel of its own.
    progress.disconnect();
    progress.close();
    return complete;
}
