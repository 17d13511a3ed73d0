// Passes over a whole block that the user waits for (the calculator's reads,
// re-quantising and summaries) split over the processor's cores: tasks
// 0..count-1 are handed out one at a time to the calling thread and to idle
// threads of the application's pool, and the call returns when all are done.
// Tasks must touch disjoint data; they run on the calling thread alone when
// no pool thread is free.
#pragma once

#include <cstdint>
#include <functional>

void RunParallelTasks(std::int32_t count, const std::function<void(std::int32_t)>& task);
