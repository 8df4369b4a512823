// The byte cursor's parts: a part ends between the position and the cursor's end, and a cursor
// takes up only a part of its own stream that read on from where it stands. Anything else is an
// error with its offset, in every build, and leaves the cursor where it was.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "description/byte_cursor.hpp"

namespace {

constexpr std::array<std::uint8_t, 8> kBytes{1, 2, 3, 4, 5, 6, 7, 8};

TEST(ByteCursorPart, EndsOnlyBetweenThePositionAndTheCursorsEnd) {
    const struct {
        std::size_t at;   // where the cursor stands
        std::size_t end;  // where the part is to end
        bool taken;
    } cases[] = {
        {0, 0, true},  {0, 8, true}, {3, 3, true},  {3, 5, true},
        {3, 2, false},  // behind the position: end - position wraps
        {0, 9, false}, {8, 8, true}, {8, 9, false}, {0, static_cast<std::size_t>(-1), false},
    };
    for (const auto& c : cases) {
        std::string error;
        ByteCursor cursor(kBytes, error, "test");
        ASSERT_TRUE(cursor.skip(c.at, "lead"));
        const auto part = cursor.upTo(c.end, "the mark");
        EXPECT_EQ(part.has_value(), c.taken) << "at " << c.at << ", up to " << c.end;
        EXPECT_EQ(cursor.offset(), c.at);
        if (part) {
            EXPECT_EQ(part->remaining(), c.end - c.at);
            EXPECT_EQ(error, "");
        } else {
            EXPECT_EQ(error.rfind("test: the mark at offset " + std::to_string(c.end), 0), 0u)
                << error;
            EXPECT_NE(error.find("at offset " + std::to_string(c.at)), std::string::npos) << error;
        }
    }
}

TEST(ByteCursorPart, ReadsNoFurtherThanItsEnd) {
    std::string error;
    ByteCursor cursor(kBytes, error, "test");
    auto part = cursor.upTo(2, "the mark");
    ASSERT_TRUE(part);
    std::uint16_t two = 0;
    EXPECT_TRUE(part->u16(two, "two bytes"));
    std::uint8_t more = 0;
    EXPECT_FALSE(part->u8(more, "one more"));
    EXPECT_EQ(error, "test: one more (1 byte) runs past the mark at offset 2");
}

TEST(ByteCursorPart, IsTakenUpOnlyFromTheSameStreamAndOnward) {
    std::string error;
    ByteCursor cursor(kBytes, error, "test");
    ASSERT_TRUE(cursor.skip(4, "lead"));

    ByteCursor ahead = cursor.named("ahead");
    ASSERT_TRUE(ahead.skip(2, "two"));
    EXPECT_TRUE(cursor.moveTo(ahead));
    EXPECT_EQ(cursor.offset(), 6u);

    ByteCursor behind(kBytes, error, "behind");  // the same stream, standing at its start
    EXPECT_FALSE(cursor.moveTo(behind));
    EXPECT_EQ(cursor.offset(), 6u);
    EXPECT_EQ(error, "test: a part read elsewhere cannot be taken up at offset 6");

    const std::array<std::uint8_t, 8> copy = kBytes;  // the same bytes, another stream
    ByteCursor other(copy, error, "other");
    ASSERT_TRUE(other.skip(7, "lead"));
    error.clear();
    EXPECT_FALSE(cursor.moveTo(other));
    EXPECT_EQ(cursor.offset(), 6u);
    EXPECT_NE(error, "");

    // A part that ended short of this cursor's end cannot carry it past its own end either.
    auto part = cursor.upTo(7, "the mark");
    ASSERT_TRUE(part);
    ASSERT_TRUE(part->skip(1, "one"));
    EXPECT_TRUE(cursor.moveTo(*part));
    EXPECT_EQ(cursor.offset(), 7u);
}

}  // namespace
