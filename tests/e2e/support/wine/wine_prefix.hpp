#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.hpp"

// How long a program under Wine gets to show its window. A Wine session's first program waits
// for the session's services to start; on a loaded machine, right after a prefix of some
// 700 MB was copied, one did not show its window within a minute. Only a hang misses this.
inline constexpr Clock::duration kWineStart = std::chrono::minutes(3);

// The settings every Wine command of the tests runs with, as SpawnOptions::environment: the
// prefix, Wine's errors (in a failed test's player output) and no other debug output, neither
// Mono nor Gecko, which nothing here needs and which Wine would otherwise offer to fetch, and
// no menu builder, which would copy the Start menu's entries and icons into the machine's own
// desktop menus in the home folder.
std::vector<std::string> wineSettings(const std::filesystem::path& prefix);

// The file that marks a Wine prefix as the tests': only such a prefix do they remove.
// scripts/clear_wine_prefix.sh marks the prefix of the Windows build's unit tests the same way.
inline constexpr const char* kTestPrefixMark = ".wine-test-prefix";

// Ends the Wine server of the prefix at `path` and removes the folder, when the tests made it
// (it holds kTestPrefixMark); removes an empty folder; does nothing when nothing is there. Throws
// std::runtime_error, having touched nothing, when anything else is there, such as a Wine
// prefix of the user's own.
void removeTestPrefix(const std::filesystem::path& path);

// Makes a fresh Wine prefix at `path` with wineboot, marked as the tests', in place of a prefix
// the tests made there (removeTestPrefix), and stops its Wine server, so that the prefix's
// registry is on disk. Throws std::runtime_error when something else is at `path`, and with
// wineboot's messages when it fails.
void makeFreshWinePrefix(const std::filesystem::path& path);

// A Wine prefix of one test's own: a copy of a fresh prefix, so that what one test changes
// (the registry, installed programs) no other test sees. Its Wine server and every Windows
// process in it are stopped, and the folder removed, when destroyed. Its programs all run on
// one X display: the first program of a Wine session starts the session's desktop on the
// display it finds, and later ones show their windows there, or nowhere when it found none.
class WinePrefix {
public:
    // Copies `fresh` (made by makeFreshWinePrefix) to `path`, in place of a prefix the tests
    // made there (removeTestPrefix), for programs on `display` (":N"). Throws
    // std::runtime_error when something else is at `path`, and
    // std::filesystem::filesystem_error when the copy fails.
    WinePrefix(const std::filesystem::path& fresh, std::filesystem::path path, std::string display);
    ~WinePrefix();
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The settings of its programs (SpawnOptions::environment), but for the display.
    std::vector<std::string> settings() const { return wineSettings(path_); }
    const std::string& display() const { return display_; }
    // The folder Windows programs see as C:\.
    std::filesystem::path driveC() const { return path_ / "drive_c"; }

    // Runs `wine` with `args` in this prefix to its end, or until `timeout`; what it printed
    // and how it ended.
    ToolResult wine(const std::vector<std::string>& args, Clock::duration timeout) const;
    // The same, and throws std::runtime_error when the command does not end with status 0.
    std::string wineOrThrow(const std::vector<std::string>& args, Clock::duration timeout) const;

    // Ends every Windows process of the prefix and then its Wine server, which writes the
    // registry to disk as it ends; returns once the server is gone.
    void stopServer() const;
    // Waits until every Windows process of the prefix has ended and the server with them (as
    // after a program that started another and did not wait for it); throws when that takes
    // longer than `timeout`.
    void waitForServerEnd(Clock::duration timeout) const;

private:
    std::filesystem::path path_;
    std::string display_;
};

// `path` as a Windows program names it: on drive Z:, which Wine maps to the root folder.
std::string windowsPathOf(const std::filesystem::path& path);
