#pragma once

// What the seed makers share: a seed written whole, and the folder from the command line.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

// Writes `bytes` to `path`, replacing it; false when that failed.
inline bool writeSeed(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file.flush());
}

// The seeds' folder named on the command line, made if missing; nullopt after saying how to use
// `program`.
inline std::optional<std::filesystem::path> seedFolder(int argc, char** argv, const char* program) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <dir>\n", program);
        return std::nullopt;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    return dir;
}
