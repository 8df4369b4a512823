// What the Windows build's tests clear before they make a Wine prefix: a prefix they made
// (marked), an empty folder or nothing, and never anything else, such as the user's own Wine
// prefix given to the build by mistake. Both makers are checked: the end-to-end harness's and
// scripts/clear_wine_prefix.sh, which the unit tests' run uses. No Wine program runs here but
// wineserver, asked to end the server of a prefix that has none.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_files.hpp"
#include "wine_prefix.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Everything under `root`: each file with its bytes, each link with its target, each folder.
std::set<std::string> contentsOf(const fs::path& root) {
    std::set<std::string> contents;
    if (!fs::exists(fs::symlink_status(root))) return contents;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().lexically_relative(root).string();
        if (entry.is_symlink()) {
            contents.insert(name + " -> " + fs::read_symlink(entry.path()).string());
        } else if (entry.is_regular_file()) {
            contents.insert(name + " = " + readFile(entry.path()));
        } else {
            contents.insert(name + "/");
        }
    }
    return contents;
}

bool scriptClears(const fs::path& prefix, const std::vector<std::string>& buildDir) {
    std::vector<std::string> argv{"bash", E2E_CLEAR_WINE_PREFIX, prefix.string()};
    argv.insert(argv.end(), buildDir.begin(), buildDir.end());
    const ToolResult r = runTool(argv, "", 60s);
    EXPECT_FALSE(r.timedOut);
    return r.ok();
}

struct Maker {
    const char* name;
    // Clears `prefix` for a new prefix, or refuses and answers false.
    std::function<bool(const fs::path& prefix)> clear;
    // What is at the prefix's place after clearing: nothing, or a marked empty folder.
    std::set<std::string> leaves;
};

// For the names of the tests ctest lists.
void PrintTo(const Maker& maker, std::ostream* out) { *out << maker.name; }

const Maker kMakers[] = {
    {"harness",
     [](const fs::path& prefix) {
         try {
             removeTestPrefix(prefix);
             return true;
         } catch (const std::runtime_error&) {
             return false;
         }
     },
     {}},
    {"script",
     [](const fs::path& prefix) { return scriptClears(prefix, {}); },
     {"prefix/", std::string("prefix/") + kTestPrefixMark + " = " +
                     "A Wine prefix of the tests, which they remove when they make a new one.\n"}},
};

struct Case {
    const char* what;
    // Lays out what is at `prefix` before it is cleared.
    void (*make)(const fs::path& prefix);
};

class WinePrefixClearing : public ::testing::TestWithParam<Maker> {
protected:
    // A folder holding the prefix's place, laid out afresh for each case.
    void layOut(const Case& c) {
        fs::remove_all(scratch_.path());
        fs::create_directories(scratch_.path());
        c.make(prefix_);
    }

    const TempPath scratch_{TempPath::Kind::Directory, "wine-prefix-clearing"};
    const fs::path prefix_ = scratch_.path() / "prefix";
};

TEST_P(WinePrefixClearing, RefusesWhatTheTestsDidNotMakeAndLeavesItAsItWas) {
    const Case cases[] = {
        {"a Wine prefix of the user's own",
         [](const fs::path& p) {
             writeFile(p / "system.reg", "WINE REGISTRY Version 2\n");
             writeFile(p / "drive_c" / "users" / "notes.txt", "keep me");
         }},
        {"a file", [](const fs::path& p) { writeFile(p, "not a folder"); }},
        // Removing the link alone would do no harm, but a prefix behind a link is not one the
        // tests made where they were told to.
        {"a link to a prefix the tests made",
         [](const fs::path& p) {
             writeFile(p.parent_path() / "elsewhere" / kTestPrefixMark, "");
             writeFile(p.parent_path() / "elsewhere" / "system.reg", "");
             fs::create_directory_symlink(p.parent_path() / "elsewhere", p);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        layOut(c);
        const std::set<std::string> before = contentsOf(scratch_.path());
        EXPECT_FALSE(GetParam().clear(prefix_));
        EXPECT_EQ(contentsOf(scratch_.path()), before);
    }
}

TEST_P(WinePrefixClearing, ClearsAPrefixTheTestsMadeAnEmptyFolderOrNothing) {
    const Case cases[] = {
        {"a prefix the tests made",
         [](const fs::path& p) {
             writeFile(p / kTestPrefixMark, "");
             writeFile(p / "system.reg", "WINE REGISTRY Version 2\n");
             writeFile(p / "drive_c" / "windows" / "win.ini", "");
         }},
        {"an empty folder", [](const fs::path& p) { fs::create_directories(p); }},
        {"nothing", [](const fs::path&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        layOut(c);
        EXPECT_TRUE(GetParam().clear(prefix_));
        EXPECT_EQ(contentsOf(scratch_.path()), GetParam().leaves);
    }
}

INSTANTIATE_TEST_SUITE_P(Makers, WinePrefixClearing, ::testing::ValuesIn(kMakers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WinePrefixScript, TakesTheBuildTreesOwnPlaceAsTheTestsButNoOtherPlaceInIt) {
    // A Windows build tree keeps its tests' prefix in <build>/wineprefix unless told otherwise.
    const TempPath build(TempPath::Kind::Directory, "wine-prefix-build");
    for (const char* place : {"wineprefix", "deps"}) {
        writeFile(build.path() / place / "system.reg", "WINE REGISTRY Version 2\n");
    }

    EXPECT_TRUE(scriptClears(build.path() / "wineprefix", {build.path().string()}));
    EXPECT_FALSE(fs::exists(build.path() / "wineprefix" / "system.reg"));
    EXPECT_FALSE(scriptClears(build.path() / "deps", {build.path().string()}));
    EXPECT_TRUE(fs::exists(build.path() / "deps" / "system.reg"));
}

}  // namespace
