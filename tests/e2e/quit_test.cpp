// The user quits at once: Esc from the player's first event pass on, while the frames after
// frame 0 may still be decoding. The player must stop and join its decoding threads and end
// cleanly every time; the sanitizer builds run this too and fail on any report.

#include <sys/wait.h>

#include <X11/keysym.h>

#include <chrono>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "child_process.hpp"
#include "player_session.hpp"
#include "test_files.hpp"
#include "virtual_display.hpp"
#include "x_desktop.hpp"

namespace {

using namespace std::chrono_literals;

TEST(QuittingAtOnce, EscFromTheFirstEventPassEndsThePlayerCleanlyEveryTime) {
    VirtualDisplay display;
    SyntheticInput input(display.name());
    // With no window manager the keys go to the window under the pointer until the player
    // takes the focus: the pointer stands where the window opens, at the screen's top left.
    input.moveTo(100, 100);
    input.sync();
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const TempPath stderrFile(TempPath::Kind::File, "e2e-quit");
        SpawnOptions options;
        options.display = display.name();
        options.stderrPath = stderrFile.path();
        std::optional<int> status;
        {
            ChildProcess player({E2E_PLAYER_PATH}, options);
            // Esc again and again from the launch on, so that the first pass that can take a
            // key takes one.
            const auto deadline = Clock::now() + kDeadline;
            while (!(status = player.waitForExit(1ms)) && Clock::now() < deadline) {
                input.tapKey(XK_Escape);
                input.sync();
            }
        }
        const std::string said = readFile(stderrFile.path());
        ASSERT_TRUE(status) << "the player did not end on Esc";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
            << describeWaitStatus(*status) << "; it said: " << said;
        EXPECT_EQ(said, "");
    }
}

}  // namespace
