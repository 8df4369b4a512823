// The real player on X desktops of other densities: the Xft.dpi resource set by xrdb, as desktops
// scaled to 150 % and 200 % set it, beside one that says 96. The window and its frames take the
// desktop's scale; the pointer still sets the same pace.

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "player_session.hpp"
#include "virtual_display.hpp"

namespace {

using namespace std::chrono_literals;

// Generous for a start or an end on a loaded machine: only a hang misses it.
constexpr auto kDeadline = 20s;

struct Density {
    const char* name;
    int dpi;
    // The client area, 9645 x 7260 units at dpi / 1440 pixels a unit, and the frame, 9600 x
    // 7200 units, each to the nearest pixel, halves up: at 144, 964.5 is 965.
    int clientWidth, clientHeight;
    int frameWidth, frameHeight;
    // How far a channel on screen may lie from the reference picture below: 0 where pixels are
    // repeated; where they are filtered, SDL's fixed-point weights against exact ones, which
    // moved a channel by 4 at most over all 28 frames at 144.
    int tolerance;
};

void PrintTo(const Density& density, std::ostream* out) { *out << density.name; }

constexpr Density k96{"Dpi96", 96, 643, 484, 640, 480, 0};
constexpr Density k144{"Dpi144", 144, 965, 726, 960, 720, 4};
constexpr Density k192{"Dpi192", 192, 1286, 968, 1280, 960, 0};

// A screen with room for the window at 200 %.
constexpr ScreenOptions kLargeScreen{24, true, 1920, 1200};

// Sets the desktop's density as desktops do: the Xft.dpi resource on the screen's root window.
void setDesktopDpi(const VirtualDisplay& display, int dpi) {
    const TempPath resources(TempPath::Kind::File, "xft-dpi");
    std::ofstream(resources.path()) << "Xft.dpi: " << dpi << "\n";
    const ToolResult merged =
        runTool({"xrdb", "-nocpp", "-merge", resources.path()}, display.name(), kDeadline);
    if (!merged.ok()) {
        throw std::runtime_error("xrdb -merge failed: " + describeWaitStatus(merged.status));
    }
}

// Frame `frame` at `width` x `height` as the player must show it: at a whole factor each pixel
// repeated; otherwise filtered bilinearly between the four source pixels nearest to the centre
// of each pixel shown, the edges held.
Picture scaled(const Picture& frame, int width, int height) {
    Picture out{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
    if (width % frame.width == 0 && height % frame.height == 0) {
        const int fx = width / frame.width, fy = height / frame.height;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                std::copy_n(frame.pixel(x / fx, y / fy), 3, out.pixel(x, y));
            }
        }
        return out;
    }
    const auto source = [](int at, int size, int sourceSize) {
        const double s = std::clamp((at + 0.5) * sourceSize / size - 0.5, 0.0, sourceSize - 1.0);
        const int low = static_cast<int>(s);
        return std::tuple{low, std::min(low + 1, sourceSize - 1), s - low};
    };
    for (int y = 0; y < height; ++y) {
        const auto [y0, y1, ty] = source(y, height, frame.height);
        for (int x = 0; x < width; ++x) {
            const auto [x0, x1, tx] = source(x, width, frame.width);
            for (int c = 0; c < 3; ++c) {
                const double top = frame.pixel(x0, y0)[c] * (1 - tx) + frame.pixel(x1, y0)[c] * tx;
                const double bottom =
                    frame.pixel(x0, y1)[c] * (1 - tx) + frame.pixel(x1, y1)[c] * tx;
                out.pixel(x, y)[c] =
                    static_cast<std::uint8_t>(std::lround(top * (1 - ty) + bottom * ty));
            }
        }
    }
    return out;
}

bool near(const std::uint8_t* a, const std::uint8_t* b, int tolerance) {
    for (int c = 0; c < 3; ++c) {
        if (std::abs(a[c] - b[c]) > tolerance) return false;
    }
    return true;
}

// The 28 frames as a desktop of one density must show them, and which of them a screenshot of
// the whole client area shows.
class ScaledFrames {
public:
    explicit ScaledFrames(const Density& density) : density_(density) {
        const FrameSet& frames = FrameSet::embedded();
        for (int i = 0; i < kFrameCount; ++i) {
            frames_.push_back(scaled(frames.frame(i), density.frameWidth, density.frameHeight));
        }
    }

    // The lowest index of a frame whose picture the shot shows at its top-left corner, every
    // channel within the density's tolerance; nullopt for none or a shot of another size.
    std::optional<int> identify(const Picture& shot) const {
        if (shot.width != density_.clientWidth || shot.height != density_.clientHeight) {
            return std::nullopt;
        }
        for (int i = 0; i < kFrameCount; ++i) {
            // A sparse look first: most frames differ from the shot within a few samples.
            if (matches(shot, frames_[std::size_t(i)], 16) &&
                matches(shot, frames_[std::size_t(i)], 1)) {
                return i;
            }
        }
        return std::nullopt;
    }

    // Pixels right of and below the frame that are not the background grey.
    int stripFaults(const Picture& shot) const {
        static constexpr std::uint8_t kGrey[3] = {kBackgroundGrey, kBackgroundGrey,
                                                  kBackgroundGrey};
        int faults = 0;
        for (int y = 0; y < shot.height; ++y) {
            for (int x = y < density_.frameHeight ? density_.frameWidth : 0; x < shot.width; ++x) {
                faults += near(shot.pixel(x, y), kGrey, 0) ? 0 : 1;
            }
        }
        return faults;
    }

private:
    bool matches(const Picture& shot, const Picture& frame, int every) const {
        for (int y = 0; y < frame.height; y += every) {
            for (int x = 0; x < frame.width; x += every) {
                if (!near(shot.pixel(x, y), frame.pixel(x, y), density_.tolerance)) return false;
            }
        }
        return true;
    }

    Density density_;
    std::vector<Picture> frames_;
};

// Screenshots of the player at `density`, each told as the picture the same look would give at
// 96: the frame it shows exactly at that density, on grey; no frame when it shows none; a strip
// pixel off the grey when the shot's strips were. So the watcher judges order and changes as at
// 96, on what the screen showed at this density.
Screenshooter judgedAtDensity(PlayerSession& session, const ScaledFrames& frames) {
    return [&session, &frames](std::string& error) -> std::optional<Picture> {
        const auto shot = session.screenshot(error);
        if (!shot) return std::nullopt;
        Picture told{kClientWidth, kClientHeight,
                     std::vector<std::uint8_t>(std::size_t(kClientWidth) * kClientHeight * 3,
                                               kBackgroundGrey)};
        const auto shown = frames.identify(*shot);
        if (!shown) {
            std::fill(told.rgb.begin(), told.rgb.end(), std::uint8_t{0});
            return told;
        }
        const Picture& frame = FrameSet::embedded().frame(*shown);
        for (int y = 0; y < frame.height; ++y) {
            std::copy_n(frame.pixel(0, y), frame.width * 3, told.pixel(0, y));
        }
        if (frames.stripFaults(*shot) != 0) {
            told.pixel(kClientWidth - 1, 0)[0] = 0;
        }
        return told;
    };
}

class AtTheDesktopsDensity : public ::testing::TestWithParam<Density> {};

TEST_P(AtTheDesktopsDensity, SizesTheWindowAndShowsEveryFrameAtThatScale) {
    const Density& density = GetParam();
    const ScaledFrames frames(density);
    VirtualDisplay display(kLargeScreen);
    setDesktopDpi(display, density.dpi);
    PlayerSession session(display);
    session.findWindow(kDeadline);
    EXPECT_EQ(session.clientSize(), std::make_pair(density.clientWidth, density.clientHeight));
    for (const char* property : {"WM_NAME", "_NET_WM_NAME"}) {
        EXPECT_EQ(session.textProperty(property), kCaption) << property;
    }

    ScreenWatcher watcher(judgedAtDensity(session, frames), session.process().startedAt());
    ASSERT_TRUE(watcher.waitForChange(kDeadline))
        << "no frame on screen at " << density.dpi << "; player: " << session.playerStderr();
    EXPECT_TRUE(firstFrameFits(watcher.changes().front(), session.process().startedAt()))
        << watcher.history();
    // Frame 0 stays a second; the next ones follow it, each shown whole at this density.
    ASSERT_TRUE(watcher.waitForFrame(2, kDeadline)) << watcher.history();
    EXPECT_EQ(watcher.faults(), "");

    session.xdotool({"key", "Escape"});
    const auto status = session.process().waitForExit(kDeadline);
    ASSERT_TRUE(status) << "the player did not end on Esc";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describeWaitStatus(*status);
    EXPECT_EQ(session.playerStderr(), "");
}

INSTANTIATE_TEST_SUITE_P(X11, AtTheDesktopsDensity, ::testing::Values(k96, k144, k192),
                         [](const ::testing::TestParamInfo<Density>& info) {
                             return std::string(info.param.name);
                         });

// Steps a second seen with the pointer resting on the bottom-right pixel of the client area.
struct Pace {
    int steps = 0;        // counted between looks close enough to count them
    double seconds = 0;   // over this time
    int skippedGaps = 0;  // looks too far apart to count the steps between them
    double perSecond() const { return steps / seconds; }
};

// Between two looks at most this far apart the frames seen tell the steps taken: at the corner's
// pace (some 50 steps a second) five, and even at four times that pace fewer than a ring of 28.
constexpr auto kCountableGap = 100ms;
// Counted steps enough to judge a pace by.
constexpr double kCountedSeconds = 3.0;

Pace paceAtTheCorner(const Density& density) {
    const ScaledFrames frames(density);
    VirtualDisplay display(kLargeScreen);
    setDesktopDpi(display, density.dpi);
    PlayerSession session(display);
    session.findWindow(kDeadline);
    ScreenWatcher watcher(judgedAtDensity(session, frames), session.process().startedAt());
    if (!watcher.waitForFrame(0, kDeadline)) {
        throw std::runtime_error("no frame 0 at " + std::to_string(density.dpi) + ": " +
                                 watcher.history());
    }
    session.xdotool({"mousemove", "--window", session.window(), "--sync",
                     std::to_string(density.clientWidth - 1),
                     std::to_string(density.clientHeight - 1)});
    // The move is taken at the end of the second-long first pause.
    if (!watcher.waitForFrame(2, kDeadline)) {
        throw std::runtime_error("the frames stopped at " + std::to_string(density.dpi) + ": " +
                                 watcher.history());
    }
    const FrameSet& set = FrameSet::embedded();
    Pace pace;
    Look last = watcher.look();
    const auto giveUp = Clock::now() + 40s;
    while (pace.seconds < kCountedSeconds && Clock::now() < giveUp) {
        const Look next = watcher.look();
        if (last.frame && next.frame && next.at - last.from <= kCountableGap) {
            pace.steps += set.fewestStepsForward(*last.frame, *next.frame);
            // From the middle of one look to the middle of the next.
            pace.seconds +=
                std::chrono::duration<double>((next.from - last.from) +
                                              ((next.at - next.from) - (last.at - last.from)) / 2)
                    .count();
        } else {
            ++pace.skippedGaps;
        }
        last = next;
    }
    session.xdotool({"key", "Escape"});
    session.process().waitForExit(kDeadline);
    return pace;
}

TEST(AtEveryDensity, ThePointerAtTheBottomRightCornerSetsTheSamePaceAsAt96) {
    // k runs from 0 at the top-left to about 19500 at the bottom-right corner, at every density:
    // some 20 ms a step. Scaling the pointer's pixels but not the area's, or the other way
    // round, would make that pace four times slower or quicker at 192.
    const Pace at96 = paceAtTheCorner(k96);
    if (at96.seconds < kCountedSeconds) {
        GTEST_SKIP() << "looks too far apart to count steps at 96: " << at96.skippedGaps;
    }
    for (const Density& density : {k144, k192}) {
        const Pace pace = paceAtTheCorner(density);
        if (pace.seconds < kCountedSeconds) {
            GTEST_SKIP() << "looks too far apart to count steps at " << density.dpi << ": "
                         << pace.skippedGaps;
        }
        const double ratio = pace.perSecond() / at96.perSecond();
        EXPECT_GT(ratio, 0.5) << density.dpi << ": " << pace.perSecond() << " steps a second, "
                              << at96.perSecond() << " at 96";
        EXPECT_LT(ratio, 2.0) << density.dpi << ": " << pace.perSecond() << " steps a second, "
                              << at96.perSecond() << " at 96";
        std::printf("at %d: %.1f steps a second (%d in %.2f s), at 96: %.1f\n", density.dpi,
                    pace.perSecond(), pace.steps, pace.seconds, at96.perSecond());
    }
}

}  // namespace
