#include "cRecordingStream.h"

#include <unistd.h>

#include <cerrno>

cRecordingStream::cRecordingStream(int fd, std::int64_t dataStart) : fd_(fd), end_(dataStart) {
    thread_ = std::thread(&cRecordingStream::Run, this);
}

cRecordingStream::~cRecordingStream() { Finish(); }

bool cRecordingStream::Append(SafeArrayPtr array, const char* bytes, std::size_t size) {
    Block block;
    block.array = std::move(array);
    block.bytes = bytes;
    block.size = size;
    return Queue(std::move(block));
}

bool cRecordingStream::Append(const char* bytes, std::size_t size) {
    Block block;
    block.copy.assign(bytes, bytes + size);
    block.bytes = block.copy.data();
    block.size = size;
    return Queue(std::move(block));
}

bool cRecordingStream::Queue(Block block) {
    if (Error() != 0) return false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (stopping_) return false;
        queue_.push_back(std::move(block));
    }
    wake_.notify_one();
    return true;
}

void cRecordingStream::Drain() {
    std::unique_lock<std::mutex> guard(lock_);
    idle_.wait(guard, [this] { return queue_.empty() && !busy_; });
}

void cRecordingStream::Finish() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void cRecordingStream::Run() {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        wake_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) break;  // stopping, and everything is written
        Block block = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        guard.unlock();
        if (Error() == 0) Write(block);
        block = Block{};  // the driver's array is freed here, off the poll
        guard.lock();
        busy_ = false;
        if (queue_.empty()) idle_.notify_all();
    }
    idle_.notify_all();
}

void cRecordingStream::Write(const Block& block) {
    const std::int64_t start = end_;
    std::size_t done = 0;
    while (done < block.size) {
        const ssize_t n = ::pwrite(fd_, block.bytes + done, block.size - done, start + std::int64_t(done));
        if (n > 0) {
            done += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        const int code = n < 0 ? errno : ENOSPC;  // a write that takes nothing means no room
        // Only whole blocks stay in the file, so that its head describes it.
        if (::ftruncate(fd_, start) != 0) {
            // The cut failed too; the head still counts only whole blocks.
        }
        error_.store(code, std::memory_order_release);
        return;
    }
    end_ = start + std::int64_t(block.size);
    written_.fetch_add(block.size, std::memory_order_acq_rel);
}
