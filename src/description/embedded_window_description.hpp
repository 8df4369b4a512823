#pragma once

#include <cstdint>
#include <span>

// The window description carried in the program: header, the window's and the drawing area's
// blocks and the frame store with the 28 frame JPEGs. Static; valid for the whole run.
std::span<const std::uint8_t> embeddedWindowDescription();
