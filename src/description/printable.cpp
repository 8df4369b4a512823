/*
 * Escapes byte by byte into a new string; names are cut before escaping, so no \xNN is split.
 */
#include "description/printable.hpp"

#include <cstdio>

std::string printable(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char byte : bytes) {
        // Unsigned, or where char is signed byte 0xE9 would print as \xFFFFFFE9.
        const auto c = static_cast<unsigned char>(byte);
        if (c >= 0x20 && c < 0x7f) {
            out += byte;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

std::string printableName(std::string_view name) {
    constexpr std::size_t kShown = 32;
    if (name.size() <= kShown) return printable(name);
    return printable(name.substr(0, kShown)) + "...";
}
