// Work on a thread of its own while the window thread stays live: Open,
// Append and the X-Y view's channel loading (through RunWithProgress), and
// the calculator's run. The thread that makes the job owns it: the end of the
// work is told there, and the work may hand it changes to make meanwhile.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QObject;

class BackgroundJob {
public:
    BackgroundJob();
    // Cancels, drops what the owner has not run yet, and waits for the work.
    ~BackgroundJob();
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    // Runs work on the job's thread, then finished on the owner's (unless the
    // job is destroyed first). False, starting nothing, while work runs.
    bool Start(std::function<void()> work, std::function<void()> finished = {});
    // From Start until finished has run.
    bool Running() const { return running_; }
    // Also before Start: the work then sees it from its start. It stays set.
    void Cancel() { cancel_ = true; }
    // Set by Cancel (and as the job is destroyed); the work should stop early once it is.
    const std::atomic<bool>& CancelFlag() const { return cancel_; }

    // From the work: runs change on the owner's thread and returns once it
    // has run, or at once when the job is being destroyed (change not run).
    void RunOnOwner(const std::function<void()>& change);

private:
    struct Shared;

    std::unique_ptr<QObject> owner_;  // the calls queued to the owner's thread go to it
    std::shared_ptr<Shared> shared_;
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    bool running_ = false;
};
