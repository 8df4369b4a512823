#pragma once

#include <cstdint>
#include <span>
#include <string>

// Reads the size of the picture in `jpeg`, in pixels, from its header with `decompressor`, a
// TurboJPEG decompressor (null when none could be started). False with the decoder's reason in
// `error` when there is no decompressor, no data or no header it can read.
bool readJpegSize(void* decompressor, std::span<const std::uint8_t> jpeg, int& width, int& height,
                  std::string& error);

// Reads a frame's header as readJpegSize does and requires a frame's size, 640 x 480: checked
// before any pixel is decoded, since a few bytes of header could otherwise ask for hundreds of
// megabytes. False with the reason in `error` ("expected 640 x 480 pixels, found W x H").
bool checkFrameHeader(void* decompressor, std::span<const std::uint8_t> jpeg, std::string& error);
