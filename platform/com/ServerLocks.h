// Count of live objects, class factories and server locks of one server
// library; its DllCanUnloadNow answers S_OK when the count is 0. Each plug-in
// keeps its own (constinit) instance.
#pragma once

#include "ComTypes.h"

#include <atomic>

class ServerLocks {
public:
    constexpr ServerLocks() = default;
    void Lock() { count_.fetch_add(1, std::memory_order_relaxed); }
    void Unlock() { count_.fetch_sub(1, std::memory_order_acq_rel); }
    long Count() const { return count_.load(std::memory_order_acquire); }
    HRESULT CanUnloadNow() const { return Count() == 0 ? S_OK : S_FALSE; }

private:
    std::atomic<long> count_{0};
};
