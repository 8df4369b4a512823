#pragma once

#include <cstddef>
#include <cstdint>

// Memory for pictures that are written once and kept: one block on the system's large pages
// where it gives them (Linux: aligned to 2 MiB and offered for transparent huge pages; Windows:
// large pages when the account may lock pages in memory), else on its small ones. The first
// touch of fresh memory costs a page fault per page, and in 4 KiB pages tens of megabytes take
// thousands of them. Given back when destroyed. Each system's code is in a file of its own.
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

// Takes the page faults of fresh memory in [start, start + bytes) before it is written: on Linux
// in one call, not one trap for every 4 KiB written (on a virtual machine a trap costs some 10
// microseconds, and a frame on small pages is 300 of them); on Windows by touching each page.
// Keeps the bytes there. A hint; on failure the writes take the faults as before.
void prefaultForWriting(void* start, std::size_t bytes);
