#pragma once

// The tools' pictures on disk: binary PPM files, one strict reader and one writer. The reader
// is our own because TurboJPEG's loader takes what a frame must never be: text PPM, grey maps,
// 16-bit samples scaled down, and bytes after the pixels.

#include <optional>
#include <string>

#include "frame_support/picture.hpp"

// A black picture of `width` x `height` pixels.
Picture makeBlackPicture(int width, int height);

// Reads a binary PPM (P6, maxval 255) with nothing after the pixels; nullopt with a one-line
// message naming the file on anything else.
std::optional<Picture> readPpm(const std::string& path, std::string& error);

// Writes `image` as a binary PPM (P6, maxval 255, a single newline between header fields)
// through TurboJPEG; false with a one-line message naming the file on failure, or when `path`
// ends in .bmp, which would make TurboJPEG write a BMP.
bool writePpm(const std::string& path, const Picture& image, std::string& error);

// The name of frame `frame`'s file in a folder of rendered frames: frame00.ppm, frame01.ppm, ...
std::string framePpmName(int frame);
