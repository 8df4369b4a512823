#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One line of what e2e_virtual_pointer reads on stdin.
struct PointerCommand {
    enum class Kind { Move, Press, Release, Click };
    Kind kind = Kind::Move;
    std::uint32_t x = 0;  // Move only: an output pixel, x < width and y < height
    std::uint32_t y = 0;
};

// Reads "move X Y", "press", "release" or "click", words apart by spaces or tabs. A position off
// the width x height output is refused rather than clamped: the compositor would pin the pointer
// to the edge, and a test would then click somewhere it never meant to. On a refusal, `error`
// says why.
std::optional<PointerCommand> parsePointerCommand(std::string_view line, std::uint32_t width,
                                                  std::uint32_t height, std::string& error);

// A size argument: a decimal number from 1 to 2^31 - 1, nothing around it.
std::optional<std::uint32_t> parseOutputSize(std::string_view text);
