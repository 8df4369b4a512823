#pragma once

#include <cstddef>
#include <cstdint>

// Memory for pictures that are written once and kept: one block, aligned to 2 MiB and offered to
// the system for 2 MiB pages. The first touch of fresh memory costs a page fault per page, and
// in 4 KiB pages tens of megabytes take thousands of them. Unmapped when destroyed.
class LargePageBlock {
public:
    // Maps `bytes` bytes, not yet touched; throws std::bad_alloc when the system refuses.
    explicit LargePageBlock(std::size_t bytes);
    ~LargePageBlock();
    LargePageBlock(const LargePageBlock&) = delete;
    LargePageBlock& operator=(const LargePageBlock&) = delete;

    std::uint8_t* data() const { return data_; }

private:
    void* mapping_ = nullptr;
    std::size_t mappingBytes_ = 0;
    std::uint8_t* data_ = nullptr;
};

// Takes the page faults of fresh memory in [start, start + bytes) in one call, not one trap for
// every 4 KiB written: on a virtual machine a trap costs some 10 microseconds, and a frame on
// small pages is 300 of them. A hint; on failure the writes take the faults as before.
void prefaultForWriting(void* start, std::size_t bytes);
