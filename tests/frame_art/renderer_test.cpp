// The frame renderer as the build runs it: its files, their format and their repeatability.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>

#include "ppm.hpp"
#include "sequence/frame_sequence.hpp"
#include "test_files.hpp"

namespace {

namespace fs = std::filesystem;

// Runs the renderer with `args` (already quoted), stderr to `errFile`; returns the exit code.
int runRenderer(const std::string& args, const fs::path& errFile) {
    const std::string command =
        std::string("'") + FRAME_RENDERER_PATH + "' " + args + " 2> '" + errFile.string() + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class FrameRenderer : public ::testing::Test {
protected:
    TempPath tmp_{TempPath::Kind::Directory, "frame_renderer"};
    const fs::path dir_ = tmp_.path();
};

TEST_F(FrameRenderer, WritesTheSameTwentyEightPpmsEveryRun) {
    // The build rendered the frames the program carries with the same renderer; a run of its
    // own must give them again, byte for byte.
    const fs::path built = BUILT_FRAMES_DIR;
    ASSERT_EQ(runRenderer("'" + dir_.string() + "'", dir_ / "err"), 0);
    EXPECT_EQ(fs::file_size(dir_ / "err"), 0u);
    const std::string header = "P6\n640 480\n255\n";
    for (int i = 0; i < kFrameCount; ++i) {
        SCOPED_TRACE(framePpmName(i));
        const std::string ours = readFile(dir_ / framePpmName(i));
        ASSERT_EQ(ours.size(), header.size() + 640u * 480u * 3u);
        EXPECT_EQ(std::string(ours.begin(), ours.begin() + static_cast<long>(header.size())),
                  header);
        EXPECT_TRUE(ours == readFile(built / framePpmName(i)));
    }
    EXPECT_TRUE(readFile(dir_ / framePpmName(17)) == readFile(dir_ / framePpmName(27)));
}

TEST_F(FrameRenderer, FailsWithOneLineOnBadUse) {
    struct BadUse {
        const char* name;
        std::string args;
    };
    const std::array<BadUse, 3> kCases = {{
        {"no output directory", ""},
        {"two arguments", "'" + dir_.string() + "' extra"},
        {"missing directory", "'" + (dir_ / "absent").string() + "'"},
    }};
    for (const BadUse& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(runRenderer(c.args, dir_ / "err"), 0);
        const std::string err = readFile(dir_ / "err");
        ASSERT_FALSE(err.empty());
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
        EXPECT_EQ(err.back(), '\n');
    }
}

}  // namespace
