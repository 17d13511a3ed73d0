/*
 * Runs LoadXYChannel through RunWithProgress, passing it the cancel flag and a shared sample
 * counter. The bar's fraction is that counter divided by the range's point count. Each call copies
 * the file-wide delay and hook.
 */
#include "anlXYLoad.h"

#include "WorkerProgress.h"
#include "anlXYData.h"

#include <algorithm>
#include <atomic>

namespace {

// Function-local statics are ready on first use, whatever order static initialisation runs in.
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
    std::atomic<std::int64_t> loaded{0};
    bool complete = true;
    // Never below 1, so an empty range cannot divide by zero.
    const double total = std::max<std::int32_t>(data.View.PointCount, 1);
    WorkerProgress how;
    how.Text = QStringLiteral("Loading channel ") + QString::number((isY ? data.ChannelY : data.ChannelX).Channel + 1);
    how.Title = QStringLiteral("X-Y View");
    how.Parent = parent;
    how.DelayMs = Delay();
    how.Hook = Hook();
    // A load that finished before it saw the Cancel counts as loaded.
    RunWithProgress(
        how, [&](const std::atomic<bool>& cancel) { complete = data.LoadXYChannel(isY, &cancel, &loaded); },
        [&] { return loaded / total; });
    return complete;
}
