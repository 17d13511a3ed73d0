/*
 * Passes blocks from the calling thread to a writer thread through queue_, guarded by lock_. Queue
 * wakes the writer once kWakeBytes are waiting; otherwise Run wakes every kWakeInterval. Run takes
 * the whole queue, writes it outside the lock and moves the blocks to done_. The next Queue, Drain
 * or Finish empties done_ on the caller's thread. Drain waits on idle_, which Run raises when it
 * finds the queue empty; Finish sets stopping_ and joins the thread.
 */
#include "cRecordingStream.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>

namespace {
// The writer wakes when this much waits, else after kWakeInterval: a handful
// of polls per write call, and little data held back in memory.
constexpr std::size_t kWakeBytes = 256 * 1024;
constexpr auto kWakeInterval = std::chrono::milliseconds(100);
// pwritev takes at most IOV_MAX vectors per call, so a larger batch is written in groups of that
// many.
constexpr std::size_t kMaxVectors = IOV_MAX;
}  // namespace

cRecordingStream::cRecordingStream(int fd, std::int64_t dataStart) : fd_(fd), end_(dataStart) {
    // The thread starts in the body, after every member is built, because Run locks lock_ and
    // reads the queue at once.
    thread_ = std::thread(&cRecordingStream::Run, this);
}

cRecordingStream::~cRecordingStream() { Finish(); }

// The array keeps bytes alive until the block leaves done_ in FreeWritten.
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
    // Moving the block moves the vector's buffer with it, so bytes stays valid while the block
    // travels through the queue.
    block.bytes = block.copy.data();
    block.size = size;
    return Queue(std::move(block));
}

void cRecordingStream::FreeWritten() {
    std::vector<Block> written;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // The swapped-out blocks are destroyed when written goes out of scope: after the lock is
        // released, and on this thread.
        written.swap(done_);
    }
}

bool cRecordingStream::Queue(Block block) {
    FreeWritten();
    // After a failed write the block is refused and destroyed on return, along with the array it
    // holds.
    if (Error() != 0) return false;
    bool wake = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (stopping_) return false;
        queuedBytes_ += block.size;
        queue_.push_back(std::move(block));
        // Small blocks wait for the interval; for example, 200 KiB already queued plus a 100 KiB
        // block reaches the threshold and wakes the writer now.
        wake = queuedBytes_ >= kWakeBytes;
    }
    if (wake) wake_.notify_one();
    return true;
}

void cRecordingStream::Drain() {
    std::unique_lock<std::mutex> guard(lock_);
    // draining_ makes the writer take even a small queue at once instead of waiting for the
    // interval.
    draining_ = true;
    wake_.notify_one();
    // busy_ covers the batch being written outside the lock; an empty queue alone would let Drain
    // return while that batch is still in flight.
    idle_.wait(guard, [this] { return queue_.empty() && !busy_; });
    draining_ = false;
    guard.unlock();
    FreeWritten();
}

void cRecordingStream::Finish() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    wake_.notify_one();
    // The joinable test lets the destructor call Finish again after an explicit Finish.
    if (thread_.joinable()) thread_.join();
    FreeWritten();
}

void cRecordingStream::Run() {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        // A timeout also returns, so whatever is waiting is written after at most one interval.
        wake_.wait_for(guard, kWakeInterval, [this] {
            return stopping_ || (!queue_.empty() && (draining_ || queuedBytes_ >= kWakeBytes));
        });
        if (queue_.empty()) {
            idle_.notify_all();
            // stopping_ is honoured only once the queue is empty, so blocks queued before Finish
            // are still written.
            if (stopping_) break;  // everything is written
            continue;
        }
        std::vector<Block> blocks(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
        queue_.clear();
        queuedBytes_ = 0;
        busy_ = true;
        guard.unlock();
        // After an error, batches are not written but still go to done_, so their memory is freed
        // by the thread that queued them.
        if (Error() == 0) Write(blocks);
        guard.lock();
        for (Block& block : blocks) done_.push_back(std::move(block));
        busy_ = false;
        if (queue_.empty()) idle_.notify_all();
    }
}

void cRecordingStream::Write(const std::vector<Block>& blocks) {
    std::vector<iovec> vectors;
    vectors.reserve(std::min(blocks.size(), kMaxVectors));
    for (std::size_t first = 0; first < blocks.size(); first += kMaxVectors) {
        const std::size_t last = std::min(blocks.size(), first + kMaxVectors);
        vectors.clear();
        std::size_t total = 0;
        for (std::size_t i = first; i < last; ++i) {
            vectors.push_back(iovec{const_cast<char*>(blocks[i].bytes), blocks[i].size});
            total += blocks[i].size;
        }
        const std::int64_t start = end_;
        std::size_t done = 0;
        int code = 0;
        iovec* next = vectors.data();
        int left = int(vectors.size());
        while (done < total) {
            // Each call writes at an explicit offset, so fd's file position is neither used nor
            // moved.
            const ssize_t n = ::pwritev(fd_, next, left, start + std::int64_t(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                code = n < 0 ? errno : ENOSPC;  // a write that takes nothing means no room
                break;
            }
            done += std::size_t(n);
            // Step over what went out, part of a vector included.
            std::size_t step = std::size_t(n);
            // With vectors of 10 and 20 bytes and n = 15, the first vector is skipped and the
            // second is advanced by 5, leaving 15 bytes.
            while (left > 0 && step >= next->iov_len) {
                step -= next->iov_len;
                ++next;
                --left;
            }
            if (left > 0) {
                next->iov_base = static_cast<char*>(next->iov_base) + step;
                next->iov_len -= step;
            }
        }
        if (code == 0) {
            end_ = start + std::int64_t(total);
            written_.fetch_add(total, std::memory_order_acq_rel);
            continue;
        }
        // Only whole blocks stay in the file, so that its head describes it.
        std::size_t whole = 0;
        // With blocks of 10, 20 and 30 bytes and 25 bytes written, only the first block is whole,
        // so the file is cut to start + 10.
        for (std::size_t i = first; i < last && whole + blocks[i].size <= done; ++i) whole += blocks[i].size;
        if (::ftruncate(fd_, start + std::int64_t(whole)) != 0) {
            // The cut failed too; the head still counts only whole blocks.
        }
        end_ = start + std::int64_t(whole);
        written_.fetch_add(whole, std::memory_order_acq_rel);
        // The error is stored after end_ and written_; the groups after the failed one are never
        // written.
        error_.store(code, std::memory_order_release);
        return;
    }
}
