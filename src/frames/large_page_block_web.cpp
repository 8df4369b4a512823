#include "frames/large_page_block.hpp"

#include <cstdlib>
#include <new>

// A web page's memory has no pages to ask the system for: the block comes from the heap, as
// it is. A mapping would be cleared byte by byte, which for the frames' tens of megabytes holds
// up frame 0 on a page by a fifth of a second.
LargePageBlock::LargePageBlock(std::size_t bytes) {
    mapping_ = std::malloc(bytes);
    if (mapping_ == nullptr) throw std::bad_alloc();
    mappingBytes_ = bytes;
    data_ = static_cast<std::uint8_t*>(mapping_);
}

LargePageBlock::~LargePageBlock() { std::free(mapping_); }

// The memory is there from the start.
void prefaultForWriting(void*, std::size_t) {}
