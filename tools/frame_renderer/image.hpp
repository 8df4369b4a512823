#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 8-bit RGB picture, rows top to bottom, three bytes a pixel.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// Makes a black picture of the given size in pixels.
Image makeBlackImage(int width, int height);

// Sets one pixel from display values in 0..1 (clamped, rounded to nearest).
void setPixel(Image& image, int x, int y, double r, double g, double b);

// Writes `image` as binary PPM (P6, maxval 255); false with a reason in `error` on failure.
bool writePpm(const std::string& path, const Image& image, std::string& error);
