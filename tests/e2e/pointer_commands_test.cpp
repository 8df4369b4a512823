/*
 * Checks how one line of text becomes a pointer command or a refusal, and how an output side
 * length is read from text. The line tests go through two helpers that fix the output size: one
 * hands back the command and fills the caller's error string, the other expects no command and
 * returns that error for the test to inspect. No state is shared, so the tests can run in any
 * order.
 */
#include "pointer_commands.hpp"

#include <gtest/gtest.h>

namespace {

// The corner test spells this size out as 1279, 1023 and "1280x1024", so the two must change
// together.
constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 1024;

std::optional<PointerCommand> parse(std::string_view line, std::string& error) {
    return parsePointerCommand(line, kWidth, kHeight, error);
}

std::string refusal(std::string_view line) {
    std::string error;
    const auto command = parse(line, error);
    // EXPECT, because ASSERT needs a function returning void; a line wrongly taken is recorded and
    // the test goes on.
    EXPECT_FALSE(command) << "\"" << line << "\" was taken";
    return error;
}

TEST(PointerCommands, MoveKeepsItsPosition) {
    std::string error;
    const auto command = parse("move 743 562", error);
    ASSERT_TRUE(command) << error;
    EXPECT_EQ(command->kind, PointerCommand::Kind::Move);
    EXPECT_EQ(command->x, 743u);
    EXPECT_EQ(command->y, 562u);
}

TEST(PointerCommands, MoveTakesTheOutputsCornersAndNothingPast) {
    std::string error;
    const auto origin = parse("move 0 0", error);
    ASSERT_TRUE(origin) << error;
    EXPECT_EQ(origin->x, 0u);
    EXPECT_EQ(origin->y, 0u);
    const auto last = parse("move 1279 1023", error);
    ASSERT_TRUE(last) << error;
    EXPECT_EQ(last->x, 1279u);
    EXPECT_EQ(last->y, 1023u);

    // Positions count from 0, so 1280 is the first column past the edge. Each line oversteps one
    // axis only, which tests the two bounds separately.
    EXPECT_NE(refusal("move 1280 0").find("off the 1280x1024 output"), std::string::npos);
    EXPECT_NE(refusal("move 0 1024").find("off the 1280x1024 output"), std::string::npos);
}

TEST(PointerCommands, BlanksAroundAndBetweenWordsAndACarriageReturnDoNotCount) {
    std::string error;
    const auto command = parse("  move\t10   20 \r", error);
    ASSERT_TRUE(command) << error;
    EXPECT_EQ(command->x, 10u);
    EXPECT_EQ(command->y, 20u);
    const auto press = parse("press\r", error);
    ASSERT_TRUE(press) << error;
    EXPECT_EQ(press->kind, PointerCommand::Kind::Press);
}

TEST(PointerCommands, ButtonCommands) {
    std::string error;
    for (const auto& [line, kind] : {std::pair{"press", PointerCommand::Kind::Press},
                                     std::pair{"release", PointerCommand::Kind::Release},
                                     std::pair{"click", PointerCommand::Kind::Click}}) {
        const auto command = parse(line, error);
        ASSERT_TRUE(command) << line << ": " << error;
        EXPECT_EQ(command->kind, kind) << line;
    }
}

TEST(PointerCommands, MoveWithoutTwoWholeNumbersIsRefused) {
    // 99999999999 is more than 32 bits hold, so it must be refused rather than wrapped into range.
    for (const char* line :
         {"move", "move 10", "move 10 20 30", "move -1 5", "move 5 -1", "move +5 5", "move 12abc 5",
          "move 1.5 5", "move 0x10 5", "move 99999999999 5", "move a b"}) {
        EXPECT_FALSE(refusal(line).empty()) << line;
    }
}

TEST(PointerCommands, UnknownWordsAndArgumentsToButtonsAreRefused) {
    EXPECT_NE(refusal("jump 1 2").find("unknown command \"jump\""), std::string::npos);
    // Command words are case-sensitive.
    EXPECT_NE(refusal("Move 1 2").find("unknown"), std::string::npos);
    EXPECT_NE(refusal("click 10 20").find("takes no arguments"), std::string::npos);
    EXPECT_NE(refusal("press left").find("takes no arguments"), std::string::npos);
    EXPECT_EQ(refusal(""), "empty command");
    EXPECT_EQ(refusal(" \t"), "empty command");
}

TEST(PointerCommands, OutputSize) {
    EXPECT_EQ(parseOutputSize("1280"), 1280u);
    EXPECT_EQ(parseOutputSize("1"), 1u);
    EXPECT_EQ(parseOutputSize("2147483647"), 2147483647u);
    // Zero is refused, and so is 2^31, though it would fit the unsigned type: the largest size is
    // 2^31 - 1.
    EXPECT_FALSE(parseOutputSize("0"));
    EXPECT_FALSE(parseOutputSize("2147483648"));
    EXPECT_FALSE(parseOutputSize(""));
    EXPECT_FALSE(parseOutputSize("-1280"));
    EXPECT_FALSE(parseOutputSize("1280px"));
    // Blanks are not skipped here, unlike in a command line.
    EXPECT_FALSE(parseOutputSize(" 1280"));
}

}  // namespace
