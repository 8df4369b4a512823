#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sequence/frame_sequence.hpp"

// Lays out the player's window description around the 28 frame JPEGs (index i is frame i,
// carried by holder Image(i + 1)): header, the window's block, the drawing area's block, the
// frame store in ascending order of control number and the closing link codes. Where `places`
// is given, it receives where parts of the stream begin.
struct StreamPlaces;
std::vector<std::uint8_t> buildWindowDescription(
    const std::array<std::vector<std::uint8_t>, kFrameCount>& jpegs,
    StreamPlaces* places = nullptr);

// Where parts of a laid-out stream begin, in bytes from its start.
struct StreamPlaces {
    std::size_t frameStore = 0;  // the first holder's block, after the drawing area's link code
    std::size_t firstJpeg = 0;   // the JPEG data in that block
    std::size_t firstJpegBytes = 0;
};
