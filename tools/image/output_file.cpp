/*
 * Puts output files in place by writing a temporary file and renaming it over the target, and
 * formats bytes as C++ source. writeFileWhole is writeWhole with a callback that writes a string.
 */
#include "output_file.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

bool writeWhole(const std::string& path,
                const std::function<bool(const std::string& temporary, std::string& error)>& write,
                std::string& error) {
    const std::string temporary = path + ".tmp";
    std::error_code code;
    if (!write(temporary, error)) {
        // The outcome of the removal is ignored, so the message from `write` stands even if no
        // temporary was made.
        std::filesystem::remove(temporary, code);
        return false;
    }
    std::filesystem::rename(temporary, path, code);
    if (code) {
        // The message is built before the removal, which overwrites `code`.
        error = path + ": cannot rename from " + temporary + ": " + code.message();
        std::filesystem::remove(temporary, code);
        return false;
    }
    return true;
}

bool writeFileWhole(const std::string& path, const std::string& contents, std::string& error) {
    return writeWhole(
        path,
        [&contents](const std::string& temporary, std::string& failure) {
            std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
            file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
            // Flushing brings out write errors before the rename. A failed open ends here too, as
            // the stream stays in its failed state.
            if (!file.flush()) {
                failure = temporary + ": cannot write";
                return false;
            }
            return true;
        },
        error);
}

std::string byteArraySource(const std::string& declaration, std::span<const std::uint8_t> bytes) {
    constexpr std::size_t kPerLine = 24;
    std::string out;
    out.reserve(bytes.size() * 5 + declaration.size() + 64);
    out += declaration + "[" + std::to_string(bytes.size()) + "] = {\n";
    // Five characters, such as "0x0a,", and the terminating zero.
    char hex[6];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(hex, sizeof hex, "0x%02x,", bytes[i]);
        out += hex;
        // The second test ends a short last line; 24 bytes still give one newline, not two.
        if (i % kPerLine == kPerLine - 1 || i + 1 == bytes.size()) out += '\n';
    }
    out += "};\n";
    return out;
}
