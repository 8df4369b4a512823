#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sequence/frame_sequence.hpp"

// Lays out the player's window description around the 28 frame JPEGs (index i is frame i,
// carried by holder Image(i + 1)): header, the window's block, the drawing area's block, the
// frame store in ascending order of control number and the closing link codes.
std::vector<std::uint8_t> buildWindowDescription(
    const std::array<std::vector<std::uint8_t>, kFrameCount>& jpegs);
