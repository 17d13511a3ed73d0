// Work shared out over the cores: every task runs once whatever the pool is
// doing, including when a task shares out work of its own.
#include "ParallelTasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

TEST(ParallelTasks, EveryTaskRunsOnceAlsoFromInsideATask) {
    for (const std::int32_t count : {0, 1, 7, 1000}) {
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
        RunParallelTasks(count, [&](std::int32_t t) { ++runs[static_cast<std::size_t>(t)]; });
        for (std::int32_t t = 0; t < count; ++t) EXPECT_EQ(runs[static_cast<std::size_t>(t)], 1) << count << " " << t;
    }
    // Nested: inner calls find the pool taken by the outer tasks and must still finish.
    std::vector<std::atomic<int>> inner(64 * 64);
    RunParallelTasks(64, [&](std::int32_t outer) {
        RunParallelTasks(64, [&](std::int32_t t) { ++inner[static_cast<std::size_t>(outer * 64 + t)]; });
    });
    for (std::size_t i = 0; i < inner.size(); ++i) ASSERT_EQ(inner[i], 1) << i;
}
