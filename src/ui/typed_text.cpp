/*
 * Decodes UTF-8 in one pass: the leading byte gives a sequence's length and first bits,
 * continuation bytes add six bits each, and the checked value becomes one or two UTF-16 units.
 */
#include "ui/typed_text.hpp"

#include <cstddef>

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

struct Leader {
    std::size_t length;  // bytes of the whole sequence, 0 for no leading byte
    char32_t bits;       // the value bits the leading byte carries
    char32_t least;      // the smallest value this length may encode; below it is overlong
};

Leader leaderOf(unsigned char byte) {
    if (byte < 0x80) return {1, byte, 0};
    if ((byte & 0xE0) == 0xC0) return {2, byte & 0x1Fu, 0x80};
    if ((byte & 0xF0) == 0xE0) return {3, byte & 0x0Fu, 0x800};
    if ((byte & 0xF8) == 0xF0) return {4, byte & 0x07u, 0x10000};
    return {0, 0, 0};
}

}  // namespace

std::vector<std::uint16_t> utf16FromUtf8(std::string_view text) {
    std::vector<std::uint16_t> units;
    std::size_t at = 0;
    while (at < text.size()) {
        const Leader leader = leaderOf(static_cast<unsigned char>(text[at]));
        // The length is checked first, so the loop below cannot read past the end of the text.
        bool whole = leader.length != 0 && leader.length <= text.size() - at;
        char32_t value = leader.bits;
        for (std::size_t i = 1; whole && i < leader.length; ++i) {
            const auto byte = static_cast<unsigned char>(text[at + i]);
            whole = isContinuation(byte);
            // E2 82 AC builds 0x2, 0x82, then 0x20AC.
            value = (value << 6) | (byte & 0x3Fu);
        }
        if (!whole || value < leader.least || value > 0x10FFFF ||
            (value >= 0xD800 && value <= 0xDFFF)) {
            // Skipping one byte keeps what follows a broken leader: E2 41 still yields 0x41.
            ++at;
            continue;
        }
        if (value < 0x10000) {
            units.push_back(static_cast<std::uint16_t>(value));
        } else {
            // U+1F600 leaves 0xF600, split into ten high and ten low bits: D83D DE00.
            const char32_t above = value - 0x10000;
            units.push_back(static_cast<std::uint16_t>(0xD800 + (above >> 10)));
            units.push_back(static_cast<std::uint16_t>(0xDC00 + (above & 0x3FF)));
        }
        at += leader.length;
    }
    return units;
}
