// A calculation of one or more formulas over chosen blocks as a background
// job, so a long run keeps the window responsive and can be cancelled. The
// job only reads the document; each block's change is handed to the owner's
// (user-interface) thread and applied there, one block at a time.
#pragma once

#include "BackgroundJob.h"
#include "CalcRun.h"

#include <atomic>
#include <functional>
#include <vector>

class CalcJob {
public:
    // Made on the owner's thread.
    explicit CalcJob(CalcRun& run) : run_(run) {}
    // A run still going stops at its next check.
    ~CalcJob() { Control.Cancel = true; }
    CalcJob(const CalcJob&) = delete;
    CalcJob& operator=(const CalcJob&) = delete;

    struct Result {
        std::vector<std::int16_t> NotFinite;  // blocks refused, over all formulas
        bool Cancelled = false;
    };

    // Runs the formulas in order; `finished` is called on the owner's thread.
    void Start(std::vector<ChannelFormula> formulas, std::vector<bool> selected,
               std::function<void(const Result&)> finished);
    bool Running() const { return job_.Running(); }
    void Cancel() { Control.Cancel = true; }
    // The formula being calculated, from 0.
    int Action() const { return action_; }

    CalcRun::Control Control;

private:
    CalcRun& run_;
    std::atomic<int> action_{0};
    Result result_;  // the job's until it ends
    // Last: destroyed first, so the work ends before what it uses.
    BackgroundJob job_;
};
