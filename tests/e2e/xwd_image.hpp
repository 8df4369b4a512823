#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A screenshot as 8-bit RGB, rows top to bottom.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3 bytes

    const std::uint8_t* pixel(int x, int y) const {
        return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
    }
};

// The visual class an XWD file records: 4 TrueColor, 5 DirectColor.
inline constexpr std::uint32_t kTrueColor = 4;
inline constexpr std::uint32_t kDirectColor = 5;

// Reads an XWD file as written by `xwd` (file version 7, ZPixmap, a TrueColor or DirectColor
// visual, 16 to 32 bits per pixel, either pixel byte order). Colours go through the file's
// colormap, as the server shows them, when it has one. On anything else: nullopt, and `error`
// says which field and value.
std::optional<RgbImage> parseXwd(std::span<const std::uint8_t> bytes, std::string& error);
