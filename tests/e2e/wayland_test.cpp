// The real player under a Wayland compositor with no X server: it must find Wayland by itself,
// also past an X display where no server answers, name its window for the desktop entry, ask
// for its one size, and play and take keys as under X11. Screenshots come from the compositor's
// output, keys and the pointer from virtual devices.

#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "frame_set.hpp"
#include "player_fixture.hpp"
#include "player_session.hpp"
#include "scaled_frames.hpp"
#include "test_files.hpp"
#include "wayland_desktop.hpp"

namespace {

using namespace std::chrono_literals;

// At the pace the player starts with a frame stays about a second; a frame that stays this long
// means the animation stopped.
constexpr auto kStopped = 2500ms;

// Whether `next` can be the first frame a look shows after '+' was typed on frame `stopped`:
// '+' jumps two frames on, then runs forward one at a time; a slow screenshot may miss a frame or
// two of that, never show one behind. The stopped frame as a look shows it may be either of two
// frames with one picture.
bool runsOnFrom(int stopped, int next) {
    const FrameSet& frames = FrameSet::embedded();
    for (int f = 0; f < kFrameCount; ++f) {
        for (int by = 2; by <= 4 && frames.shownAs(f) == stopped; ++by) {
            if (frames.shownAs(f + by) == next) return true;
        }
    }
    return false;
}

class UnderWayland : public WatchedPlayerTest {
protected:
    void SetUp() override {
        FrameSet::embedded();
        desktop_ = std::make_unique<WaylandDesktop>(outputScale());
        player_ = desktop_->launch({E2E_PLAYER_PATH}, stderr_.path(), playerEnvironment());
        // The window counts once the compositor has given it its size.
        const auto deadline = Clock::now() + kDeadline;
        while (Clock::now() < deadline && !player_->waitForExit(0s)) {
            window_ = desktop_->window(player_->pid());
            if (window_ && window_->width > 0) break;
            window_.reset();
            std::this_thread::sleep_for(20ms);
        }
        ASSERT_TRUE(window_) << "no window of the player; it said: " << readFile(stderr_.path());
        // The compositor may still move the window after it first shows it: each screenshot
        // takes the window where it is then.
        Screenshooter shoot = [this](std::string& error) -> std::optional<Picture> {
            const auto now = desktop_->window(player_->pid());
            if (!now) {
                error = "the player's window is gone";
                return std::nullopt;
            }
            return desktop_->screenshot(*now, error);
        };
        if (scaledFrames_) {
            shoot = judgedAtDensity(std::move(shoot), *scaledFrames_);
        }
        watcher_ = std::make_unique<ScreenWatcher>(std::move(shoot), player_->startedAt());
    }

    // The scale of the desktop's one output.
    virtual int outputScale() const { return 1; }
    // Settings for the player beside the desktop's.
    virtual std::vector<std::string> playerEnvironment() const { return {}; }

    void TearDown() override {
        WatchedPlayerTest::TearDown();
        player_.reset();
        desktop_.reset();
    }

    std::optional<std::string> playerStderr() const override { return readFile(stderr_.path()); }

    // Types '*' and waits for the animation to stop, within a step or two of the key, and one
    // frame to stay; that frame, or nullopt when none stayed.
    std::optional<int> stopWithStar() {
        desktop_->tool({"wtype", "*"});
        return watcher_->waitFor(
            [this](int) { return Clock::now() - watcher_->changes().back().by >= kStopped; },
            kDeadline);
    }

    // Waits for the player to end after Esc; its wait status.
    void expectEndOnEsc() {
        desktop_->tool({"wtype", "-k", "Escape"});
        const auto status = player_->waitForExit(kDeadline);
        ASSERT_TRUE(status) << "the player did not end on Esc";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describeWaitStatus(*status);
        EXPECT_EQ(readFile(stderr_.path()), "");
    }

    // What the frames look like on the output when it is scaled; none at scale 1.
    std::unique_ptr<ScaledFrames> scaledFrames_;
    std::unique_ptr<WaylandDesktop> desktop_;
    TempPath stderr_{TempPath::Kind::File, "e2e-player"};
    std::unique_ptr<ChildProcess> player_;
    std::optional<WaylandWindow> window_;
};

TEST_F(UnderWayland, FloatsAtItsSizeWithCaptionAndAppIdAndPlaysFromFrame0) {
    EXPECT_EQ(window_->title, kCaption);
    EXPECT_EQ(window_->appId, E2E_APP_ID);
    EXPECT_TRUE(window_->floating) << "a tiling compositor stretched the window";
    EXPECT_EQ(window_->width, kClientWidth);
    EXPECT_EQ(window_->height, kClientHeight);

    const auto first = watcher_->waitForChange(kDeadline);
    ASSERT_TRUE(first) << "no frame on screen";
    EXPECT_TRUE(firstFrameFits(watcher_->changes().front(), player_->startedAt()))
        << watcher_->history();
    ASSERT_TRUE(watcher_->waitForChange(kDeadline)) << "frame 0 stayed; " << watcher_->history();
    expectEndOnEsc();
}

TEST_F(UnderWayland, AStarStopsTheAnimationOneFrameOnAndAPlusRunsItAgain) {
    ASSERT_TRUE(watcher_->waitForChange(kDeadline)) << "no frame on screen";
    const auto stopped = stopWithStar();
    ASSERT_TRUE(stopped) << "the animation ran on after '*'; " << watcher_->history();
    desktop_->tool({"wtype", "+"});
    const auto next = watcher_->waitForChange(kDeadline);
    ASSERT_TRUE(next) << "the animation stayed stopped after '+'; " << watcher_->history();
    EXPECT_TRUE(runsOnFrom(*stopped, *next))
        << "stopped at " << *stopped << "; " << watcher_->history();
    expectEndOnEsc();
}

// Text of several characters, or of one beyond 16 bits, as a virtual keyboard types it (each
// character a key of its own, the emoji's keysym beyond 16 bits): the characters that are no
// command leave the stopped animation as it is, and a command among others acts as it does
// alone. wtype reads its text in the locale it runs in, which must know UTF-8.
TEST_F(UnderWayland, TypedTextActsOnlyByTheCommandsInIt) {
    ASSERT_TRUE(watcher_->waitForChange(kDeadline)) << "no frame on screen";
    const auto stopped = stopWithStar();
    ASSERT_TRUE(stopped) << "the animation ran on after '*'; " << watcher_->history();

    const std::string grin = "\U0001F600";  // a surrogate pair for the key handler
    for (const std::string& text : {grin, std::string("aé"), grin + "é" + grin + "a" + grin}) {
        desktop_->tool({"wtype", text}, {"LC_ALL=C.UTF-8"});
        // The player takes keys within a pause of about a second and shows their effect at once.
        EXPECT_TRUE(watcher_->holds(*stopped, kStopped))
            << "the frame changed after \"" << text << "\"; " << watcher_->history();
    }

    desktop_->tool({"wtype", "a+b"});
    const auto next = watcher_->waitForChange(kDeadline);
    ASSERT_TRUE(next) << "the animation stayed stopped after \"a+b\"; " << watcher_->history();
    EXPECT_TRUE(runsOnFrom(*stopped, *next))
        << "stopped at " << *stopped << "; " << watcher_->history();
    expectEndOnEsc();
}

TEST_F(UnderWayland, ThePointerSetsThePaceAClickScrubsAndADoubleClickQuits) {
    // Sway centres a floating window on half pixels; put it on whole ones, so that a pointer
    // position on the output is a whole pixel of the window. Before any screenshot, which
    // would catch the window on its way.
    desktop_->tool(
        {"swaymsg", "[pid=" + std::to_string(player_->pid()) + "] move absolute position 300 200"});
    window_ = desktop_->window(player_->pid());
    ASSERT_TRUE(window_);
    ASSERT_TRUE(watcher_->waitForChange(kDeadline)) << "no frame on screen";
    const FrameSet& frames = FrameSet::embedded();

    // Near the top-left corner the pace is the fastest: two screenshots in a row then lie two
    // frames or more apart, which one frame a second never gives.
    desktop_->movePointer(window_->x + 2, window_->y + 2);
    std::optional<int> before;
    bool raced = false;
    for (const auto end = Clock::now() + kDeadline; !raced && Clock::now() < end;) {
        const std::optional<int> now = watcher_->look().frame;
        raced =
            before && now && *now != frames.shownAs(*before) && *now != frames.shownAs(*before + 1);
        before = now;
    }
    ASSERT_TRUE(raced) << "the pace did not quicken; " << watcher_->history();

    // A click turns on scrubbing; the first move then steps one frame and stops.
    desktop_->click();
    desktop_->movePointer(window_->x + 2, window_->y + 40);
    const auto held = watcher_->waitFor(
        [this](int) { return Clock::now() - watcher_->changes().back().by >= kStopped; },
        kDeadline);
    ASSERT_TRUE(held) << "the animation ran on while scrubbing; " << watcher_->history();
    // Down one step forward, up one step back. A look cannot tell frame 27 from frame 17, whose
    // picture it repeats, so a step forward from what shows as 17 is either 18 or 0.
    desktop_->movePointer(window_->x + 2, window_->y + 80);
    const auto forward = [&frames, held](int shown) {
        for (int f = 0; f < kFrameCount; ++f) {
            if (frames.shownAs(f) == *held && frames.shownAs(f + 1) == shown) return true;
        }
        return false;
    };
    EXPECT_TRUE(watcher_->waitFor(forward, kDeadline)) << watcher_->history();
    desktop_->movePointer(window_->x + 2, window_->y + 60);
    EXPECT_TRUE(watcher_->waitForFrame(*held, kDeadline)) << watcher_->history();

    // A second click resumes the animation, then a double-click ends the player.
    desktop_->click();
    EXPECT_TRUE(watcher_->waitForChange(kDeadline)) << "still stopped; " << watcher_->history();
    desktop_->click();
    desktop_->click();
    const auto status = player_->waitForExit(kDeadline);
    ASSERT_TRUE(status) << "the player did not end on a double-click";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describeWaitStatus(*status);
}

TEST_F(UnderWayland, ClosingTheWindowEndsThePlayer) {
    ASSERT_TRUE(watcher_->waitForChange(kDeadline)) << "no frame on screen";
    // As the compositor's close box or keyboard shortcut does: it asks the window to close.
    desktop_->tool({"swaymsg", "[pid=" + std::to_string(player_->pid()) + "] kill"});
    const auto status = player_->waitForExit(kDeadline);
    ASSERT_TRUE(status) << "the player did not end when its window was closed";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describeWaitStatus(*status);
    EXPECT_EQ(readFile(stderr_.path()), "");
}

// A screen of 200 %: the compositor gives the window a scale of 2, and the player draws each
// frame with twice the pixels each way, every frame pixel a block of 2 x 2 of the same colour.
// Its surface says so (a buffer scale of 2), so the compositor shows those pixels as they are
// instead of enlarging a picture of 643 x 484, which a compositor that filters would blur. This
// one enlarges by repeating pixels, which looks the same: the protocol log tells the two apart.
class UnderWaylandAtScale2 : public UnderWayland {
protected:
    void SetUp() override {
        scaledFrames_ = std::make_unique<ScaledFrames>(ScaledScreen{1286, 968, 1280, 960, 0});
        UnderWayland::SetUp();
    }
    int outputScale() const override { return 2; }
    std::vector<std::string> playerEnvironment() const override { return {"WAYLAND_DEBUG=1"}; }
};

// DISPLAY names an X display where no server answers, so SDL tries X11 first and then Wayland.
// What the player keeps out of X's start, the Compose file, must not reach Wayland's start:
// there xkbcommon would read the setting too, say on standard error that it cannot read the
// file, and lose every compose sequence. Whether the compositor's keymap, and with it the
// Compose table, comes while SDL still starts differs from start to start: players start three
// at a time, in three rounds.
TEST(UnderWaylandBesideADeadXDisplay, StartsOnWaylandEachTimeAndNamesNoComposeFile) {
    FrameSet::embedded();
    WaylandDesktop desktop;
    // A display number with no server's socket on this machine.
    int number = 4321;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
    const std::string display = "DISPLAY=:" + std::to_string(number);
    struct Start {
        TempPath stderrPath{TempPath::Kind::File, "e2e-player"};
        std::unique_ptr<ChildProcess> player;
    };
    for (int round = 1; round <= 3 && !::testing::Test::HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<Start> starts(3);
        for (Start& start : starts) {
            start.player = desktop.launch({E2E_PLAYER_PATH}, start.stderrPath.path(), {display});
        }
        for (Start& start : starts) {
            const pid_t pid = start.player->pid();
            std::optional<WaylandWindow> window;
            for (const auto end = Clock::now() + kDeadline;
                 !window && Clock::now() < end && !start.player->waitForExit(0s);) {
                window = desktop.window(pid);
                if (window && window->width == 0) window.reset();
                if (!window) std::this_thread::sleep_for(20ms);
            }
            ASSERT_TRUE(window) << "no window of the player; it said: "
                                << readFile(start.stderrPath.path());
            EXPECT_EQ(window->title, kCaption);
        }
        for (Start& start : starts) {
            desktop.tool({"swaymsg", "[pid=" + std::to_string(start.player->pid()) + "] kill"});
            const auto status = start.player->waitForExit(kDeadline);
            ASSERT_TRUE(status) << "the player did not end when its window was closed";
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
                << describeWaitStatus(*status);
            const std::string said = readFile(start.stderrPath.path());
            EXPECT_EQ(said.find("Compose"), std::string::npos) << said;
            EXPECT_EQ(said, "");
        }
    }
}

TEST_F(UnderWaylandAtScale2, DrawsEveryFrameAt1280x960OutputPixelsSharpAndEndsOnEsc) {
    // The compositor places the window in points: its size there is that at 100 %.
    EXPECT_TRUE(window_->floating) << "a tiling compositor stretched the window";
    EXPECT_EQ(window_->width, kClientWidth);
    EXPECT_EQ(window_->height, kClientHeight);
    std::string error;
    const auto shot = desktop_->screenshot(*window_, error);
    ASSERT_TRUE(shot) << error;
    EXPECT_EQ(shot->width, 1286);
    EXPECT_EQ(shot->height, 968);

    ASSERT_TRUE(watcher_->waitForChange(kDeadline)) << "no frame on screen at scale 2";
    EXPECT_TRUE(firstFrameFits(watcher_->changes().front(), player_->startedAt()))
        << watcher_->history();
    // Any frame past 1, whichever the looks catch: they may come further apart than a pause.
    ASSERT_TRUE(watcher_->waitFor([](int frame) { return frame >= 2; }, kDeadline))
        << watcher_->history();

    desktop_->tool({"wtype", "-k", "Escape"});
    const auto status = player_->waitForExit(kDeadline);
    ASSERT_TRUE(status) << "the player did not end on Esc";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describeWaitStatus(*status);
    // Its stderr holds the protocol log, one request or event a line, and nothing else.
    const std::string said = readFile(stderr_.path());
    EXPECT_NE(said.find(".set_buffer_scale(2)"), std::string::npos)
        << "the player's surface kept a buffer scale of 1";
    std::istringstream lines(said);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.rfind('[', 0), 0u) << "not from the protocol log: " << line;
    }
}

// The walk of keys every desktop types, typed by a virtual keyboard: each key that steps shows
// its frame and the animation stays there; '+' runs it again.
TEST_F(UnderWayland, TheKeysStepAStoppedAnimationAsOnEveryDesktop) {
    ASSERT_TRUE(watcher_->waitForChange(kDeadline)) << "no frame on screen";
    const auto stopped = stopWithStar();
    ASSERT_TRUE(stopped) << "the animation ran on after '*'; " << watcher_->history();
    expectKeyWalk(*stopped, kStopped, kDeadline, [this](const std::string& key) {
        desktop_->tool({"wtype", key});
    });
    if (HasFatalFailure()) return;
    expectEndOnEsc();
}

}  // namespace
