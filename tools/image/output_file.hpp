#pragma once

// The tools' outputs: written whole or not at all, and C++ sources that carry bytes.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

// Has `write` make the file at a temporary path beside `path`, then renames it into place, so
// that a failed or interrupted run leaves no half file behind. `write` returns false with a
// one-line message; so does this, naming the file, and the temporary is then removed.
bool writeWhole(const std::string& path,
                const std::function<bool(const std::string& temporary, std::string& error)>& write,
                std::string& error);

// Writes `contents` to `path` with writeWhole.
bool writeFileWhole(const std::string& path, const std::string& contents, std::string& error);

// The C++ definition of an array holding `bytes`: `declaration` (such as
// "const std::uint8_t kPixels", specifiers included), then "[<count>] = {", the bytes in hex,
// 24 to a line, and "};", ending in a newline.
std::string byteArraySource(const std::string& declaration, std::span<const std::uint8_t> bytes);
