// The real player under a long run of random keyboard and pointer input on a private X server:
// it must stay alive, keep changing pictures, keep its memory, and end cleanly on ESC.

#include <sys/wait.h>

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "player_session.hpp"
#include "virtual_display.hpp"
#include "x_desktop.hpp"

namespace {

using namespace std::chrono_literals;

constexpr int kBatches = 10;
constexpr int kActionsPerBatch = 1000;

// The seed of the run; E2E_SOAK_SEED replays another one.
unsigned soakSeed() {
    const char* text = std::getenv("E2E_SOAK_SEED");
    return text != nullptr ? static_cast<unsigned>(std::strtoul(text, nullptr, 0)) : 20240611u;
}

// A pause between actions, so that a batch takes about two seconds and the player handles the
// input over many passes, as it would a user's.
constexpr auto kActionGap = 2ms;

// Resident memory may move by a few pages between checkpoints (allocator arenas, X buffers);
// a leak of a mere 128 bytes per action would exceed this over the 9000 actions that follow
// the first checkpoint.
constexpr long kRssMarginKib = 1024;

// AddressSanitizer holds freed memory back in a quarantine of up to 256 MiB, so there resident
// memory grows with any allocating work; its leak check at the player's exit stands in for
// this one. ThreadSanitizer's player grows its shadow and its allocator's caches alike.
#if defined(__SANITIZE_ADDRESS__) || defined(E2E_PLAYER_UNDER_TSAN)
constexpr bool kResidentMemoryTells = false;
#else
constexpr bool kResidentMemoryTells = true;
#endif

// SDL counts a second press of the left button within 32 pixels of the one before it (and
// within its double-click time) as a double-click, which ends the program. The player may
// handle presses sent far apart in time in one pass, so only distance keeps them apart. A press
// outside the window may reach the player too: SDL holds the pointer from a press until it has
// handled the release, and a player that handles the release late (as under this load of input)
// takes the next press outside as its own, seen where it was or at the window's edge point
// nearest to it. And when SDL takes no button-down from a press, it compares the next one with
// an older press. So presses go round fixed shuffled sets of points 40 pixels apart: inside, a
// grid kept 60 pixels from the edges; outside, points beyond the edges, placed along them as the
// grid is and away from the corners. Seen where they were or at the edge, no two of these points
// come within 32 pixels of each other, and a point comes again only after all the others of its
// set.
constexpr int kPressGrid = 40;
constexpr int kPressMargin = 60;

// What the soak sends: characters over all of printable ASCII and a few beyond it, keypad and
// other keys, pointer moves inside and outside the window with and without a button held,
// single clicks inside and outside, and keys held down.
class RandomInput {
public:
    RandomInput(SyntheticInput& input, const ScreenRect& window, int screenWidth, int screenHeight,
                unsigned seed)
        : input_(input),
          window_(window),
          screenWidth_(screenWidth),
          screenHeight_(screenHeight),
          random_(seed) {}

    // Sends one random action; returns how many actions it counted (a drag counts each move).
    int sendOne() {
        const int roll = pick(0, 99);
        if (roll < 40) {
            type(static_cast<char32_t>(pick(0x20, 0x7e)));
        } else if (roll < 43) {
            static constexpr char32_t kBeyondAscii[] = {U'é', U'ß', U'€'};
            type(kBeyondAscii[pick(0, 2)]);
        } else if (roll < 51) {
            static constexpr unsigned long kKeys[] = {
                XK_KP_0,        XK_KP_1,      XK_KP_5,        XK_KP_9,       XK_KP_Add,
                XK_KP_Subtract, XK_KP_Divide, XK_KP_Multiply, XK_KP_Decimal, XK_KP_Enter,
                XK_Return,      XK_BackSpace, XK_Tab,         XK_Left,       XK_F5};
            input_.tapKey(kKeys[pick(0, std::size(kKeys) - 1)]);
            ++keys_;
        } else if (roll < 53) {
            repeatByHand(static_cast<char32_t>(pick(0x21, 0x7e)));
        } else if (roll < 78) {
            moveInside();
        } else if (roll < 88) {
            moveOutside();
        } else if (roll < 95) {
            clickInside();
        } else if (roll < 97) {
            clickOutside();
        } else {
            return drag();
        }
        return 1;
    }

    // Holds a key long enough for the server's own auto-repeat to fire several times.
    void holdForRepeat(unsigned delayMs, unsigned intervalMs) {
        const char32_t c = static_cast<char32_t>(pick(0x21, 0x7e));
        input_.pressCharacter(c);
        input_.sync();
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs + 5 * intervalMs));
        input_.releaseCharacter(c);
        input_.sync();
        ++held_;
    }

    std::string summary() const {
        return std::to_string(typed_) + " characters, " + std::to_string(keys_) + " other keys, " +
               std::to_string(repeated_) + " repeats by hand, " + std::to_string(held_) +
               " keys held for the server's repeat, " + std::to_string(moves_) + " moves, " +
               std::to_string(clicks_) + " clicks, " + std::to_string(drags_) + " drags";
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    void type(char32_t c) {
        input_.typeCharacter(c);
        ++typed_;
    }

    // What a server with detectable auto-repeat sends for a held key: presses without releases.
    void repeatByHand(char32_t c) {
        input_.pressCharacter(c);
        const int repeats = pick(2, 8);
        for (int i = 0; i < repeats; ++i) {
            input_.pressCharacter(c);
        }
        input_.releaseCharacter(c);
        ++repeated_;
    }

    std::pair<int, int> insidePoint() {
        return {window_.x + pick(0, window_.width - 1), window_.y + pick(0, window_.height - 1)};
    }

    std::pair<int, int> outsidePoint() {
        for (;;) {
            const int x = pick(0, screenWidth_ - 1);
            const int y = pick(0, screenHeight_ - 1);
            if (!window_.contains(x, y)) {
                return {x, y};
            }
        }
    }

    // The next point of the round of press points in the window.
    std::pair<int, int> pressPoint() {
        if (insidePresses_.points.empty()) {
            for (int y = kPressMargin; y <= window_.height - kPressMargin; y += kPressGrid) {
                for (int x = kPressMargin; x <= window_.width - kPressMargin; x += kPressGrid) {
                    insidePresses_.points.emplace_back(window_.x + x, window_.y + y);
                }
            }
            std::shuffle(insidePresses_.points.begin(), insidePresses_.points.end(), random_);
        }
        return insidePresses_.next();
    }

    // The next point of the round of press points outside the window: beyond one of its edges,
    // at a distance drawn anew each time that keeps it on the screen.
    std::pair<int, int> outsidePressPoint() {
        if (outsidePresses_.points.empty()) {
            for (int x = kPressMargin; x <= window_.width - kPressMargin; x += kPressGrid) {
                outsidePresses_.points.push_back({Side::Above, window_.x + x});
                outsidePresses_.points.push_back({Side::Below, window_.x + x});
            }
            for (int y = kPressMargin; y <= window_.height - kPressMargin; y += kPressGrid) {
                outsidePresses_.points.push_back({Side::Left, window_.y + y});
                outsidePresses_.points.push_back({Side::Right, window_.y + y});
            }
            std::shuffle(outsidePresses_.points.begin(), outsidePresses_.points.end(), random_);
        }
        const EdgePoint point = outsidePresses_.next();
        const int top = window_.y;
        const int bottom = window_.y + window_.height;
        const int left = window_.x;
        const int right = window_.x + window_.width;
        switch (point.side) {
            case Side::Above:
                return {point.along, top - pick(1, std::min(kFarthestOutside, top))};
            case Side::Below:
                return {point.along,
                        bottom - 1 + pick(1, std::min(kFarthestOutside, screenHeight_ - bottom))};
            case Side::Left:
                return {left - pick(1, std::min(kFarthestOutside, left)), point.along};
            case Side::Right:
                break;
        }
        return {right - 1 + pick(1, std::min(kFarthestOutside, screenWidth_ - right)), point.along};
    }

    void moveInside() {
        const auto [x, y] = insidePoint();
        input_.moveTo(x, y);
        ++moves_;
    }

    void moveOutside() {
        const auto [x, y] = outsidePoint();
        input_.moveTo(x, y);
        ++moves_;
    }

    void clickInside() { clickAt(pressPoint()); }

    // A press outside lands on the root window, unless the player still holds the pointer.
    void clickOutside() { clickAt(outsidePressPoint()); }

    void clickAt(std::pair<int, int> point) {
        input_.moveTo(point.first, point.second);
        input_.button(1, true);
        input_.button(1, false);
        ++clicks_;
    }

    // Press in the window, move in and out of it with the button held, release: the player
    // sees the motion outside too (its window holds the pointer), and a click at the release.
    int drag() {
        const auto [x, y] = pressPoint();
        input_.moveTo(x, y);
        input_.button(1, true);
        const int moves = pick(2, 6);
        for (int i = 0; i < moves; ++i) {
            const auto [mx, my] = pick(0, 1) == 0 ? insidePoint() : outsidePoint();
            input_.moveTo(mx, my);
            input_.sync();
            std::this_thread::sleep_for(kActionGap);
        }
        input_.button(1, false);
        ++drags_;
        moves_ += moves;
        return moves + 1;
    }

    SyntheticInput& input_;
    ScreenRect window_;
    int screenWidth_;
    int screenHeight_;
    std::mt19937 random_;
    // A set of press points, gone round in a fixed shuffled order.
    template <typename Point>
    struct PressRound {
        std::vector<Point> points;
        std::size_t nextIndex = 0;

        Point next() {
            const Point point = points[nextIndex];
            nextIndex = (nextIndex + 1) % points.size();
            return point;
        }
    };
    // A press point outside the window: the side it lies on and its place along that edge.
    enum class Side { Above, Below, Left, Right };
    struct EdgePoint {
        Side side;
        int along;
    };
    // How far beyond an edge a press outside may land, screen permitting.
    static constexpr int kFarthestOutside = 200;

    PressRound<std::pair<int, int>> insidePresses_;
    PressRound<EdgePoint> outsidePresses_;
    int typed_ = 0;
    int keys_ = 0;
    int repeated_ = 0;
    int held_ = 0;
    int moves_ = 0;
    int clicks_ = 0;
    int drags_ = 0;
};

TEST(PlayerSoak, TakesTenThousandRandomEventsStaysAliveChangesFramesKeepsItsMemoryEndsOnEscape) {
    const unsigned seed = soakSeed();
    std::printf("soak seed %u (E2E_SOAK_SEED=%u replays it)\n", seed, seed);

    VirtualDisplay display;
    PlayerSession session(display);
    const XWindowId window = session.findWindow(kPlayerStart);
    ScreenWatcher watcher(session);
    // Frame 0 stays while the frames are decoded; any other frame, whichever a look catches,
    // shows the animation running.
    ASSERT_TRUE(watcher.waitFor([](int f) { return f != 0; }, kPlayerStart))
        << "the animation did not start; seen: " << watcher.history();

    SyntheticInput input(display.name());
    const ScreenRect area = windowOnScreen(input.display(), window);
    const auto repeat = input.autoRepeatFor('x');
    ASSERT_TRUE(repeat.on) << "the server does not repeat held keys";
    RandomInput random(input, area, 1280, 1024, seed);

    const pid_t pid = session.process().pid();
    long firstRss = -1;
    long lastRss = -1;
    long highestRss = -1;
    int actions = 0;
    const auto start = Clock::now();
    for (int batch = 1; batch <= kBatches; ++batch) {
        const int holdAt = static_cast<int>((seed + static_cast<unsigned>(batch) * 389u) %
                                            static_cast<unsigned>(kActionsPerBatch));
        bool held = false;
        for (int n = 0; n < kActionsPerBatch;) {
            if (!held && n >= holdAt) {
                random.holdForRepeat(repeat.delayMs, repeat.intervalMs);
                held = true;
                ++n;
            }
            n += random.sendOne();
            input.sync();
            std::this_thread::sleep_for(kActionGap);
            if (n >= kActionsPerBatch) {
                actions += n;
            }
        }

        ASSERT_FALSE(session.process().waitForExit(0s).has_value())
            << "the player ended after batch " << batch << " ("
            << describeWaitStatus(*session.process().waitForExit(0s))
            << "); stderr: " << session.playerStderr();

        // Whatever the input left (stopped, scrub mode, swing mode, any pace), "+" runs the
        // animation forward from the next step on, and no input follows to stop it.
        const auto before = watcher.look().frame;
        ASSERT_TRUE(before.has_value()) << "no frame on screen after batch " << batch;
        input.typeCharacter('+');
        input.sync();
        const auto after = watcher.waitForChange(20s);
        ASSERT_TRUE(after.has_value())
            << "frame " << *before << " stayed on screen after batch " << batch << " and \"+\"";

        lastRss = processStatusKib(pid, "VmRSS");
        ASSERT_GT(lastRss, 0) << "cannot read the player's VmRSS";
        if (firstRss < 0) {
            firstRss = lastRss;
        }
        highestRss = std::max(highestRss, lastRss);
        std::printf("batch %2d: %5d actions, frame %2d -> %2d, VmRSS %ld KiB\n", batch, actions,
                    *before, *after, lastRss);
        if (kResidentMemoryTells) {
            EXPECT_LE(lastRss, firstRss + kRssMarginKib)
                << "the player's resident memory grew after batch " << batch;
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf(
        "soak: %d actions (%s) in %.1f s; VmRSS %ld KiB at the first checkpoint, %ld KiB "
        "at the last, %ld KiB at most\n",
        actions, random.summary().c_str(), seconds, firstRss, lastRss, highestRss);

    input.tapKey(XK_Escape);
    input.sync();
    // Generous: only a hang misses it.
    const auto status = session.process().waitForExit(20s);
    ASSERT_TRUE(status.has_value()) << "still running 20 s after ESC";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describeWaitStatus(*status);
    EXPECT_EQ(session.playerStderr(), "");
    EXPECT_EQ(watcher.unknownShots(), 0)
        << "screenshots that showed no frame exactly; seen: " << watcher.history();
}

}  // namespace
