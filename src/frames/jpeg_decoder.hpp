#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "description/frame_store.hpp"
#include "frames/picture.hpp"
#include "sequence/frame_sequence.hpp"

// Decodes one JPEG file to RGB at its own size. Any decoder warning (cut-off or corrupt data)
// counts as a failure: nullopt, and `error` holds the decoder's message.
std::optional<Picture> decodeJpeg(std::span<const std::uint8_t> jpeg, std::string& error);

// Decodes the 28 frames in index order; each must be 640 x 480 pixels, which is checked from its
// header before its pixels are allocated. On the first failure: nullopt, and `error` names the
// frame index and gives the decoder's message.
std::optional<std::array<Picture, kFrameCount>> decodeFrames(const FrameJpegs& jpegs,
                                                             std::string& error);
