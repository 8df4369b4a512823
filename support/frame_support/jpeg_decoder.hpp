#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "description/frame_store.hpp"
#include "frame_support/picture.hpp"
#include "sequence/frame_sequence.hpp"

// Decodes one JPEG file to RGB at its own size. Any decoder warning (cut-off or corrupt data)
// counts as a failure: nullopt, and `error` holds the decoder's message.
std::optional<Picture> decodeJpeg(std::span<const std::uint8_t> jpeg, std::string& error);

// Decodes the 28 frames as the program does (FrameDecoding), each checked to be 640 x 480
// pixels from its header before it is decoded, and gives them as RGB. On a failure: nullopt,
// and `error` names the lowest failed frame and gives the decoder's message ("frame <i>: ...").
std::optional<std::array<Picture, kFrameCount>> decodeFrames(const FrameJpegs& jpegs,
                                                             std::string& error);
