// A calculation of one or more formulas over chosen blocks on a worker
// thread, so a long run keeps the window responsive and can be cancelled.
// The worker only reads the document; each block's change is handed to the
// owner's (user-interface) thread and applied there, one block at a time.
#pragma once

#include "CalcRun.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

class CalcJob {
public:
    CalcJob(CalcRun& run, QObject* owner) : run_(run), owner_(owner) {}
    ~CalcJob();
    CalcJob(const CalcJob&) = delete;
    CalcJob& operator=(const CalcJob&) = delete;

    struct Result {
        std::vector<std::int16_t> NotFinite;  // blocks refused, over all formulas
        bool Cancelled = false;
    };

    // Runs the formulas in order; `finished` is called on the owner's thread.
    void Start(std::vector<ChannelFormula> formulas, std::vector<bool> selected,
               std::function<void(const Result&)> finished);
    bool Running() const { return running_; }
    void Cancel() { Control.Cancel = true; }
    // The formula being calculated, from 0.
    int Action() const { return action_; }

    CalcRun::Control Control;

private:
    void ApplyOnOwner(const std::function<void()>& change);

    CalcRun& run_;
    QPointer<QObject> owner_;
    std::thread worker_;
    std::atomic<bool> running_{false};
    std::atomic<bool> abandoned_{false};
    std::atomic<int> action_{0};
};
