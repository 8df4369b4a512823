/*
 * Makes temporary files and folders that a test owns, and reads back what is on disk. The TempPath
 * constructor has the system create the entry and keeps its path, which the destructor removes;
 * the free functions keep no state.
 */
#include "test_files.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

TempPath::TempPath(Kind kind, const std::string& stem) {
    // mkstemp and mkdtemp write the chosen name over the XXXXXX in place, so the pattern must be a
    // writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
    if (kind == Kind::File) {
        const int fd = mkstemp(pattern.data());
        if (fd < 0) {
            throw std::runtime_error("cannot create " + pattern + ": " + std::strerror(errno));
        }
        // Only the name is needed from here on; the empty file stays on disk.
        close(fd);
    } else if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create " + pattern + ": " + std::strerror(errno));
    }
    path_ = pattern;
}

TempPath::~TempPath() {
    std::error_code ignored;  // nothing a destructor could do about it
    std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> entriesOf(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

std::string listed(const std::set<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
    return text.empty() ? "(nothing)" : text;
}
