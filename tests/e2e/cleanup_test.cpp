// The harness's own clean-up: a desktop part that cannot start throws, and leaves nothing of
// what it made in the temporary folder; and what the desktop parts keep for later, caches and
// logs, stays out of the home folder.

#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "player_session.hpp"
#include "scoped_setting.hpp"
#include "test_files.hpp"
#include "virtual_display.hpp"
#include "x_desktop.hpp"

namespace {

// What fails to start, with a display there to start on.
enum class Part { Openbox, PlayerSession };

void PrintTo(Part part, std::ostream* out) {
    *out << (part == Part::Openbox ? "Openbox" : "PlayerSession");
}

class MissingTool : public ::testing::TestWithParam<Part> {};

// openbox and xdotool are looked up in PATH: with an empty folder there, openbox cannot start
// and the session's first xdotool run fails.
TEST_P(MissingTool, ThrowsAndLeavesNothingInTheTemporaryFolder) {
    const TempPath emptyPath(TempPath::Kind::Directory, "e2e-no-tools");
    const TempPath temporary(TempPath::Kind::Directory, "e2e-cleanup");
    {
        const ScopedSetting tmpdir("TMPDIR", temporary.path());
        VirtualDisplay display;  // its log lives in the folder as long as it does
        const std::set<std::string> before = entriesOf(temporary.path());
        {
            const ScopedSetting path("PATH", emptyPath.path());
            if (GetParam() == Part::Openbox) {
                EXPECT_THROW(Openbox(display.name(), {}), std::runtime_error);
            } else {
                EXPECT_THROW(PlayerSession{display}, std::runtime_error);
            }
        }
        EXPECT_EQ(listed(entriesOf(temporary.path())), listed(before))
            << "left behind by the " << ::testing::PrintToString(GetParam()) << " that failed";
    }
    EXPECT_EQ(listed(entriesOf(temporary.path())), listed({}));
}

INSTANTIATE_TEST_SUITE_P(EachPart, MissingTool,
                         ::testing::Values(Part::Openbox, Part::PlayerSession),
                         ::testing::PrintToStringParamName());

// Xvfb itself missing: the display throws as it did, and its log goes too.
TEST(MissingServer, ThrowsAndLeavesNothingInTheTemporaryFolder) {
    const TempPath emptyPath(TempPath::Kind::Directory, "e2e-no-tools");
    const TempPath temporary(TempPath::Kind::Directory, "e2e-cleanup");
    {
        const ScopedSetting tmpdir("TMPDIR", temporary.path());
        const ScopedSetting path("PATH", emptyPath.path());
        EXPECT_THROW(VirtualDisplay{}, std::runtime_error);
    }
    EXPECT_EQ(listed(entriesOf(temporary.path())), listed({}));
}

// Xvfb, openbox and a player drawing through Mesa (a screen of 30 bits) keep their caches and
// logs in the tests' own temporary folders: a home folder of the default layout, with its caches
// under ~/.cache, is left as it was.
TEST(HomeFolder, IsLeftAsItWasByTheServersTheWindowManagerAndThePlayer) {
    const TempPath home(TempPath::Kind::Directory, "e2e-home");
    {
        const ScopedSetting homeSetting("HOME", home.path());
        const ScopedSetting cacheSetting("XDG_CACHE_HOME", (home.path() / ".cache").string());
        VirtualDisplay display({30, true});
        const Openbox openbox(display.name(), {});
        PlayerSession session(display, leakChecksOffForMesa());
        session.findWindow(kDeadline);
        ScreenWatcher watcher(session);
        ASSERT_TRUE(watcher.waitForChange(kDeadline))
            << "no frame; player: " << session.playerStderr();
        ASSERT_TRUE(watcher.waitForChange(kDeadline)) << "no step; seen: " << watcher.history();
        session.xdotool({"key", "Escape"});
        const auto status = session.process().waitForExit(kDeadline);
        ASSERT_TRUE(status) << "the player did not end on Esc";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describeWaitStatus(*status);
    }
    EXPECT_EQ(listed(entriesOf(home.path())), listed({}));
}

}  // namespace
