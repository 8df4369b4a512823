#include "frames/large_page_block.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <new>

LargePageBlock::LargePageBlock(std::size_t bytes) {
    constexpr std::size_t kLargePage = std::size_t{2} << 20;
    // Whole large pages, and one more to align the start: a tail on small pages would fault
    // once for every 4 KiB of it.
    const std::size_t wholePages = (bytes + kLargePage - 1) & ~(kLargePage - 1);
    mappingBytes_ = wholePages + kLargePage;
    mapping_ =
        mmap(nullptr, mappingBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping_ == MAP_FAILED) throw std::bad_alloc();
    const auto address = reinterpret_cast<std::uintptr_t>(mapping_);
    data_ = static_cast<std::uint8_t*>(mapping_) +
            (((address + kLargePage - 1) & ~(kLargePage - 1)) - address);
#ifdef MADV_HUGEPAGE
    madvise(data_, wholePages, MADV_HUGEPAGE);  // a hint; 4 KiB pages do as well, only slower
#endif
}

LargePageBlock::~LargePageBlock() { munmap(mapping_, mappingBytes_); }

// Where the system has no such advice the pages fault in as they are first written.
void prefaultForWriting([[maybe_unused]] void* start, [[maybe_unused]] std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto from = reinterpret_cast<std::uintptr_t>(start) & ~(page - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(start) + bytes + page - 1) & ~(page - 1);
    madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#endif
}
