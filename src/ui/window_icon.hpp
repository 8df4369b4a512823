#pragma once

#include <cstdint>
#include <span>

// The program's icon: the drawing of frame 0 on a transparent background, made at build time.
struct WindowIcon {
    int size = 0;                        // pixels a side
    std::span<const std::uint8_t> rgba;  // size * size * 4 bytes, straight alpha, rows top down
};

WindowIcon windowIcon();
