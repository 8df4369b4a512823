// The frames' memory: every byte of it usable, and taking its page faults early keeps what is
// written there.
#include "frames/large_page_block.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

TEST(LargePageBlock, EveryByteIsUsableAndPrefaultingKeepsTheBytes) {
    // Of no whole number of 4 KiB pages or 2 MiB pages, so that a tail is left on any system.
    for (const std::size_t bytes : {std::size_t{1}, std::size_t{4097}, std::size_t{33177600}}) {
        const LargePageBlock block(bytes);
        std::uint8_t* const data = block.data();
        ASSERT_NE(data, nullptr);
        // Fresh memory reads as zero.
        EXPECT_EQ(data[0], 0) << bytes;
        EXPECT_EQ(data[bytes - 1], 0) << bytes;
        for (std::size_t i = 0; i < bytes; i += 997) data[i] = static_cast<std::uint8_t>(i % 251);
        data[bytes - 1] = 0x5A;
        prefaultForWriting(data, bytes);
        std::size_t kept = 0, written = 0;
        for (std::size_t i = 0; i < bytes; i += 997, ++written) {
            kept += data[i] == static_cast<std::uint8_t>(i % 251) || i == bytes - 1;
        }
        EXPECT_EQ(kept, written) << bytes;
        EXPECT_EQ(data[bytes - 1], 0x5A) << bytes;
    }
}

}  // namespace
