#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "description/frame_store.hpp"

// What the program takes from the window description to make its window.
struct WindowDescription {
    std::string caption;            // the window's caption (code 1), 8-bit characters
    std::int32_t clientWidth = 0;   // client area width, 1/1440 inch (code 53)
    std::int32_t clientHeight = 0;  // client area height, 1/1440 inch (code 53)
    struct {
        // 1/1440 inch, in the client area (code 5)
        std::int16_t left = 0, top = 0, width = 0, height = 0;
    } drawingArea;
    // The drawing area's coordinate scale (code 26): the values at the inner area's left and
    // top edges and its extents across and down.
    float scaleLeft = 0, scaleTop = 0, scaleWidth = 0, scaleHeight = 0;
    // JPEG files as views into the stream read; index i is the picture of holder Image(i + 1).
    FrameJpegs frames{};
};

// Reads a whole window description: header, the window's and the drawing area's blocks, the
// frame store and the closing link codes, with nothing after them. The frames view `bytes`,
// which must outlive the result. The client area's and the drawing area's sizes lie between one
// pixel and 16384 pixels (15 to 245760 units), the scale's edges are finite and its extents
// finite and positive. On bytes that depart from the layout or values outside these bounds:
// nullopt, and `error` holds one line naming the block (or the header) and the offset.
std::optional<WindowDescription> readWindowDescription(std::span<const std::uint8_t> bytes,
                                                       std::string& error);
