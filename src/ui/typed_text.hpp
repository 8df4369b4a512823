#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// The UTF-16 code units of UTF-8 `text`, in order: a character beyond 16 bits as its surrogate
// pair. Reads `text`'s bytes and nothing past them. A malformed sequence (a stray continuation
// byte, a sequence cut short, an overlong form, an encoded surrogate, a value past U+10FFFF)
// yields no unit, and decoding goes on at the byte after its first.
std::vector<std::uint16_t> utf16FromUtf8(std::string_view text);
