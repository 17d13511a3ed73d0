// The one pool of threads that work split into tasks runs on: passes over a
// whole block that the user waits for (the calculator's reads, re-quantising,
// summaries, a wide render, the X-Y curve), the pages of a file summarised
// while it is read, and the page made ahead for a recording. Work that the
// window thread does not wait for runs as a BackgroundJob instead.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

// Threads a split of work runs on at most, the caller's included.
int ParallelThreadCount();

// Tasks 0..count-1 handed out one at a time to the calling thread and to
// idle threads of the pool; returns when all are done. Tasks must touch
// disjoint data; they run on the calling thread alone when no pool thread
// is free.
void RunParallelTasks(std::int32_t count, const std::function<void(std::int32_t)>& task);

// Runs task on a pool thread and returns at once.
void StartPoolTask(std::function<void()> task);

// Tasks run on the pool in the order they are added, while more are added.
// Wait helps with them on the calling thread, so it returns even when the
// pool is busy elsewhere.
class TaskQueue {
public:
    TaskQueue();
    // Drops the tasks not started and waits for the others.
    ~TaskQueue();
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;

    void Add(std::function<void()> task);
    // Returns once every task added has run.
    void Wait();
    // Forgets the tasks not started and waits for those running.
    void Drop();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};
