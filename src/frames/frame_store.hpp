#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "frames/byte_cursor.hpp"

inline constexpr std::size_t kHolderCount = 28;

// Every frame picture's size, in pixels.
inline constexpr int kFramePixelsWide = 640;
inline constexpr int kFramePixelsHigh = 480;

// JPEG files of the frames, as views into the window description; index i is frame i, the
// picture of holder Image(i + 1).
using FrameJpegs = std::array<std::span<const std::uint8_t>, kHolderCount>;

// What every block of the window description starts with, up to its first property.
struct BlockHead {
    std::size_t start = 0;     // offset of the block's first byte in the stream
    std::size_t endMark = 0;   // offset of its end mark: start + L - 1
    std::uint8_t control = 0;  // control number
    std::string name;          // as stored
    std::uint8_t kind = 0;     // 13 window, 0 drawing area, 24 frame holder
};

// One property code a kind of block may carry; a block lists its codes in the order of its rules.
struct PropertyRule {
    std::uint8_t code;
    bool required;
};

// Reads L, control number, N, name, the 0 byte and the kind of the block at the cursor and
// requires the given control number and kind. Names the block in the cursor's context
// ("block <name>"; `unnamed` until the name is read) and narrows the cursor to the block's end
// mark. nullopt if the head is cut off or departs from the layout, or L runs past the stream or
// leaves no room for the head and the end mark.
std::optional<BlockHead> readBlockHead(ByteCursor& cursor, std::string_view unnamed,
                                       std::uint8_t control, std::uint8_t kind);

// Reads properties until the cursor stands on the end mark: each code must be one of `rules`,
// after the previous one in their order, and readValue(code) reads or passes over its value
// (false on failure). Then requires every required code, checks the end mark 255 at
// head.endMark and moves past it, with the cursor no longer narrowed.
bool readProperties(ByteCursor& cursor, const BlockHead& head, std::span<const PropertyRule> rules,
                    const std::function<bool(std::uint8_t code)>& readValue);

// Reads one link code and requires `expected`; `where` names the place in messages
// ("after block MainForm").
bool readLinkCode(ByteCursor& cursor, std::uint8_t expected, std::string_view where);

// Reads the frame store at the cursor: 28 holder blocks, link code 3 after each but the last
// and 2 after that one, leaving the cursor after the 2. Each JPEG goes to the frame its
// holder's name gives (Image<k> carries frame k - 1) whatever the order of the blocks, which
// must have control numbers 2 to 29 in turn. nullopt on any departure from the layout, a
// duplicate holder name or a name other than Image1 to Image28.
std::optional<FrameJpegs> readFrameStore(ByteCursor& cursor);
