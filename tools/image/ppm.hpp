#pragma once

// The tools' pictures on disk: binary PPM files, one strict reader and one writer.

#include <optional>
#include <string>

#include "frame_support/picture.hpp"

// A black picture of `width` x `height` pixels.
Picture makeBlackPicture(int width, int height);

// Reads a binary PPM (P6, maxval 255) with nothing after the pixels; nullopt with a one-line
// message naming the file on anything else.
std::optional<Picture> readPpm(const std::string& path, std::string& error);

// Writes `image` as a binary PPM (P6, maxval 255, a single newline between header fields);
// false with a one-line message naming the file on failure.
bool writePpm(const std::string& path, const Picture& image, std::string& error);

// The name of frame `frame`'s file in a folder of rendered frames: frame00.ppm, frame01.ppm, ...
std::string framePpmName(int frame);
