#include "CalcJob.h"

#include <chrono>
#include <future>

CalcJob::~CalcJob() {
    abandoned_ = true;
    Control.Cancel = true;
    if (worker_.joinable()) worker_.join();
}

void CalcJob::ApplyOnOwner(const std::function<void()>& change) {
    std::promise<void> done;
    std::future<void> applied = done.get_future();
    QMetaObject::invokeMethod(
        owner_.data(),
        [&change, &done] {
            change();
            done.set_value();
        },
        Qt::QueuedConnection);
    // A job destroyed meanwhile takes its owner's pending calls with it.
    while (applied.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        if (abandoned_) return;
    }
}

void CalcJob::Start(std::vector<ChannelFormula> formulas, std::vector<bool> selected,
                    std::function<void(const Result&)> finished) {
    if (running_ || !owner_) return;
    if (worker_.joinable()) worker_.join();
    Control.Cancel = false;
    Control.Block = -1;
    Control.Percent = 0;
    action_ = 0;
    running_ = true;
    worker_ = std::thread([this, formulas = std::move(formulas), selected = std::move(selected),
                           finished = std::move(finished)] {
        Result result;
        run_.KeepColumnsFor(formulas);
        for (std::size_t i = 0; i < formulas.size() && !result.Cancelled; ++i) {
            action_ = static_cast<int>(i);
            const CalcRun::Report report =
                run_.RunFormula(formulas[i], selected, &Control,
                                [this](const std::function<void()>& change) { ApplyOnOwner(change); });
            result.NotFinite.insert(result.NotFinite.end(), report.NotFinite.begin(), report.NotFinite.end());
            result.Cancelled = report.Cancelled;
        }
        run_.NoColumnsKept();
        if (abandoned_) return;
        QMetaObject::invokeMethod(
            owner_.data(),
            [this, result, finished] {
                if (worker_.joinable()) worker_.join();
                running_ = false;
                finished(result);
            },
            Qt::QueuedConnection);
    });
}
