#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ppm.hpp"

// Encodes a frame as the player stores it: baseline JFIF 1.01 at 96 x 96 dots per inch, the
// quality-75 tables ((e + 1) / 2 of the example tables), 2 x 2 luminance and 1 x 1 chrominance
// sampling, the standard Huffman tables, no restart interval and no other segment. The same
// picture always gives the same bytes. nullopt with the library's message on failure.
std::optional<std::vector<std::uint8_t>> encodeFrameJpeg(const Picture& image, std::string& error);
