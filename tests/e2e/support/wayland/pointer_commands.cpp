/*
 * Turns text into checked values for a pointer tool: a line is split at blanks, its first word
 * picks the command, and the numbers after it pass one strict decimal check, which the output size
 * shares. A refusal gives nullopt. The command parser also writes `error` then, and leaves it
 * untouched on success. Nothing is kept between calls.
 */
#include "pointer_commands.hpp"

#include <charconv>
#include <limits>
#include <vector>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The words are views into `line`, so they hold only while its text does.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> result;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !isBlank(line[i])) ++i;
        // After trailing blanks `start` is already at the end: "press " gives one word, not a
        // second empty one.
        if (i > start) result.push_back(line.substr(start, i - start));
    }
    return result;
}

// from_chars stops at the first character that is no digit and takes "12abc" as 12: the whole
// word has to be used.
std::optional<std::uint32_t> decimal(std::string_view text) {
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Empty text and a sign, as in "-1", fail as no number; 4294967296 fails as out of range for
    // 32 bits.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::uint32_t> parseOutputSize(std::string_view text) {
    const auto value = decimal(text);
    // Wayland carries the extents as uint, but the compositor turns positions into signed
    // layout coordinates.
    if (!value || *value == 0 ||
        *value > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
        return std::nullopt;
    }
    return value;
}

std::optional<PointerCommand> parsePointerCommand(std::string_view line, std::uint32_t width,
                                                  std::uint32_t height, std::string& error) {
    const auto w = words(line);
    if (w.empty()) {
        error = "empty command";
        return std::nullopt;
    }
    const std::string name(w[0]);
    PointerCommand command;
    if (name == "move") {
        if (w.size() != 3) {
            error = "move takes X and Y";
            return std::nullopt;
        }
        const auto x = decimal(w[1]);
        const auto y = decimal(w[2]);
        if (!x || !y) {
            error = "move: X and Y must be whole numbers, not \"" + std::string(w[1]) + "\" \"" +
                    std::string(w[2]) + "\"";
            return std::nullopt;
        }
        // Both are unsigned, so only the upper end needs a test: at width 1280, x may be 0 to
        // 1279.
        if (*x >= width || *y >= height) {
            error = "move: " + std::to_string(*x) + "," + std::to_string(*y) + " is off the " +
                    std::to_string(width) + "x" + std::to_string(height) + " output";
            return std::nullopt;
        }
        command.kind = PointerCommand::Kind::Move;
        command.x = *x;
        command.y = *y;
        return command;
    }
    if (name == "press") {
        command.kind = PointerCommand::Kind::Press;
    } else if (name == "release") {
        command.kind = PointerCommand::Kind::Release;
    } else if (name == "click") {
        command.kind = PointerCommand::Kind::Click;
    } else {
        error = "unknown command \"" + name + "\"";
        return std::nullopt;
    }
    // Only the three commands without a position get here; their x and y stay 0.
    if (w.size() != 1) {
        error = name + " takes no arguments";
        return std::nullopt;
    }
    return command;
}
