// Appends blocks of frames to an open recording file on a thread of its own,
// so that a slow or stalled disk never holds up the poll that hands them
// over. Blocks are gathered into one write once enough of them wait or a
// short time has passed. A failing write stops the stream: the file is cut
// back to the end of the last complete block and the OS's error code is kept.
#pragma once

#include "SafeArray.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

class cRecordingStream {
public:
    // Blocks go to fd from offset dataStart on; the stream does not own fd.
    cRecordingStream(int fd, std::int64_t dataStart);
    ~cRecordingStream();
    cRecordingStream(const cRecordingStream&) = delete;
    cRecordingStream& operator=(const cRecordingStream&) = delete;

    // Queues size bytes at bytes, which live in array until they are written
    // (no copy). False, dropping the block, once a write has failed.
    bool Append(SafeArrayPtr array, const char* bytes, std::size_t size);
    // Queues a copy of the bytes.
    bool Append(const char* bytes, std::size_t size);
    // Waits until every queued block is written or dropped.
    void Drain();
    // Drains and ends the thread; later appends are refused.
    void Finish();

    // Bytes of the complete blocks written so far.
    std::uint64_t Written() const { return written_.load(std::memory_order_acquire); }
    // errno of the first failed write; 0 while none failed.
    int Error() const { return error_.load(std::memory_order_acquire); }

private:
    struct Block {
        SafeArrayPtr array;
        std::vector<char> copy;
        const char* bytes = nullptr;
        std::size_t size = 0;
    };
    bool Queue(Block block);
    // Frees the written blocks on the calling thread (the allocator keeps
    // memory per thread; freeing elsewhere slows every later allocation).
    void FreeWritten();
    void Run();
    // Writes the blocks at end_ in as few calls as it can; on failure cuts
    // the file back to the last complete block and keeps errno.
    void Write(const std::vector<Block>& blocks);

    const int fd_;
    std::int64_t end_;  // writer thread only
    std::atomic<std::uint64_t> written_{0};
    std::atomic<int> error_{0};
    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Block> queue_;
    std::vector<Block> done_;  // written, freed by the thread that queued them
    std::size_t queuedBytes_ = 0;
    bool busy_ = false;
    bool draining_ = false;
    bool stopping_ = false;
    std::thread thread_;
};
