#pragma once

// The tools' PNG files: the contact sheet, the icons and the README's screenshot are written
// here, all alike (8 bits a channel, no interlacing, zlib level 9), whole or not at all.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "frame_support/picture.hpp"

// Writes `image` as an RGB PNG; false with a one-line message naming the file on failure.
bool writePng(const std::string& path, const Picture& image, std::string& error);

// Writes a `width` x `height` picture with straight (not premultiplied) alpha, four bytes a
// pixel, rows top to bottom, as an RGBA PNG; false with a one-line message naming the file.
bool writeRgbaPng(const std::string& path, int width, int height,
                  std::span<const std::uint8_t> rgba, std::string& error);

// Reads any PNG as 8-bit RGB; nullopt with a one-line message naming the file on failure.
std::optional<Picture> readPng(const std::string& path, std::string& error);
