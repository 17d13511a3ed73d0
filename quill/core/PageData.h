// The codes of one block page: a 2-D array of 16-bit codes, columns 0..n-1 by
// slots 0..last, stored frame by frame (the column varies fastest).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

// Leaves new elements uninitialised, so pages about to be overwritten whole
// (read from a file, filled by a recording) are never zeroed first.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) {}
    template <typename U>
    void construct(U* p) {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

class PageData {
public:
    PageData() = default;
    // Columns 0..columns-1 by slots 0..lastSlot, all codes 0.
    PageData(int columns, int lastSlot) { Reset(columns, lastSlot); }

    void Reset(int columns, int lastSlot) {
        columns_ = std::max(columns, 0);
        slots_ = std::max(lastSlot + 1, 0);
        codes_.assign(static_cast<std::size_t>(columns_) * slots_, 0);
    }
    // The same shape with codes left as they happen to be: for a page whose
    // every code is written next.
    void ResetUninitialised(int columns, int lastSlot) {
        columns_ = std::max(columns, 0);
        slots_ = std::max(lastSlot + 1, 0);
        Codes16 fresh;
        fresh.resize(static_cast<std::size_t>(columns_) * slots_);
        codes_ = std::move(fresh);
    }

    int Columns() const { return columns_; }
    // Upper bound of the slot range; -1 for an array without slots.
    int LastSlot() const { return slots_ - 1; }

    std::int16_t& operator()(int column, int slot) { return codes_[Index(column, slot)]; }
    std::int16_t operator()(int column, int slot) const { return codes_[Index(column, slot)]; }

    // The codes of one frame (Columns() adjacent codes).
    std::int16_t* Frame(int slot) { return codes_.data() + Index(0, slot); }
    const std::int16_t* Frame(int slot) const { return codes_.data() + Index(0, slot); }

    // Changes the slot range to 0..lastSlot keeping the codes of the slots both
    // ranges share; new slots read 0.
    void ResizeSlots(int lastSlot) {
        slots_ = std::max(lastSlot + 1, 0);
        codes_.resize(static_cast<std::size_t>(columns_) * slots_, 0);
        codes_.shrink_to_fit();
    }

    // Moves `frames` whole frames from slot `from` to slot `to` (ranges may overlap).
    void MoveFrames(int to, int from, int frames) {
        if (frames > 0) std::memmove(Frame(to), Frame(from), sizeof(std::int16_t) * columns_ * frames);
    }

    using Codes16 = std::vector<std::int16_t, UninitialisedAllocator<std::int16_t>>;
    const Codes16& Codes() const { return codes_; }

    bool operator==(const PageData&) const = default;

private:
    std::size_t Index(int column, int slot) const {
        return static_cast<std::size_t>(slot) * columns_ + column;
    }

    int columns_ = 0;
    int slots_ = 0;
    Codes16 codes_;
};
