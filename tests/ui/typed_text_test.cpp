// Text as SDL types it (UTF-8, up to 31 bytes) turned into the 16-bit codes the key handler takes.
#include "ui/typed_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Units = std::vector<std::uint16_t>;

// Each case compares the whole vector, so a missing, extra or swapped unit fails it. A character
// above U+FFFF expects two units: U+1F600 less 0x10000 is 0xF600, whose upper ten bits 0x3D give
// 0xD83D and lower ten 0x200 give 0xDE00.
TEST(TypedText, EveryCharacterInOrderAndNothingElse) {
    const struct {
        const char* name;
        // A hex escape swallows every hex digit after it, so a new case with a digit or a letter
        // from a to f behind an escape needs its literal split in two.
        std::string text;
        Units units;
    } cases[] = {
        {"one ASCII character", "a", {0x61}},
        {"two", "ab", {0x61, 0x62}},
        {"four", "abcd", {0x61, 0x62, 0x63, 0x64}},
        {"five", "abcde", {0x61, 0x62, 0x63, 0x64, 0x65}},
        {"31 bytes, the longest text SDL sends at once",
         "abcdefghijklmnopqrstuvwxyz+-*/.",
         {0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B,
          0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76,
          0x77, 0x78, 0x79, 0x7A, 0x2B, 0x2D, 0x2A, 0x2F, 0x2E}},
        {"a command inside a word", "a+b", {0x61, 0x2B, 0x62}},
        {"e acute alone", "\xC3\xA9", {0x00E9}},
        {"e acute and a letter", "\xC3\xA9z", {0x00E9, 0x7A}},
        {"a 3-byte character, the euro sign", "\xE2\x82\xAC", {0x20AC}},
        {"an emoji alone, as its surrogate pair", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
        {"an emoji between letters", "a\xF0\x9F\x98\x80z", {0x61, 0xD83D, 0xDE00, 0x7A}},
        {"the last character there is", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
        {"nothing", "", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf16FromUtf8(c.text), c.units) << c.name;
    }
}

// Malformed bytes vanish without a replacement character, while well-formed neighbours still come
// through. The refused values, if simply unpacked, would be 0x2F for C0 AF, 0xD800 for ED A0 80
// and 0x110000 for F4 90 80 80.
TEST(TypedText, MalformedSequencesYieldNoUnit) {
    const struct {
        const char* name;
        std::string text;
        Units units;
    } cases[] = {
        {"a lone continuation byte", "\x80", {}},
        {"a lone continuation byte between letters", "a\x80z", {0x61, 0x7A}},
        {"a 4-byte sequence cut short", "\xF0\x9F\x98", {}},
        {"a 4-byte sequence cut short by a command", "\xF0\x9F\x98+", {0x2B}},
        {"a 2-byte lead at the very end", "a\xC3", {0x61}},
        // An overlong "/" must not pass for the step-back key.
        {"an overlong slash in two bytes", "\xC0\xAF", {}},
        {"an overlong slash in three bytes", "\xE0\x80\xAF", {}},
        {"an encoded surrogate", "\xED\xA0\x80", {}},
        {"a value past U+10FFFF", "\xF4\x90\x80\x80", {}},
        {"bytes that never lead", "\xFE\xFF-", {0x2D}},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a failure.
    for (const auto& c : cases) {
        EXPECT_EQ(utf16FromUtf8(c.text), c.units) << c.name;
    }
}

}  // namespace
