#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "description/byte_cursor.hpp"
#include "sequence/frame_sequence.hpp"

// JPEG files of the frames, as views into the window description; index i is frame i, the
// picture of holder Image(i + 1).
using FrameJpegs = std::array<std::span<const std::uint8_t>, kFrameCount>;

// Reads the frame store at the cursor: 28 holder blocks, link code 3 after each but the last
// and 2 after that one, leaving the cursor after the 2. Each JPEG goes to the frame its
// holder's name gives (Image<k> carries frame k - 1) whatever the order of the blocks, which
// must have control numbers 2 to 29 in turn. nullopt on any departure from the layout, a
// duplicate holder name or a name other than Image1 to Image28.
std::optional<FrameJpegs> readFrameStore(ByteCursor& cursor);
