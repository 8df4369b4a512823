#pragma once

#include <filesystem>
#include <set>
#include <string>

// A file or folder of a test's own in the temporary folder (std::filesystem's, so $TMPDIR when
// it is set, else /tmp). Held as a member or a local, it goes however its owner ends: a
// constructor that throws after making it leaves nothing behind.
class TempPath {
public:
    enum class Kind { File, Directory };
    // Creates an empty private file or folder named <stem>-XXXXXX; throws std::runtime_error
    // when it cannot.
    TempPath(Kind kind, const std::string& stem);
    // Removes it, a folder with everything in it.
    ~TempPath();
    TempPath(const TempPath&) = delete;
    TempPath& operator=(const TempPath&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// The names of the entries of `folder`, sorted; throws when it cannot be listed.
std::set<std::string> entriesOf(const std::filesystem::path& folder);

// `names` separated by blanks, or "(nothing)" for none: what a failed check shows.
std::string listed(const std::set<std::string>& names);
