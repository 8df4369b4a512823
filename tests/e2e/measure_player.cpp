// Prints what the player costs: decoding the frames, launch to frame 0 on screen, and peak
// memory. Not a test; run it by hand from the build tree.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "frames/embedded_window_description.hpp"
#include "frames/jpeg_decoder.hpp"
#include "player_session.hpp"
#include "ui/window_description.hpp"
#include "virtual_display.hpp"

namespace {

constexpr int kRuns = 10;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Works on its own copy, since sorting would reorder the caller's samples. The list must not be
// empty, as front() and back() need an element. For an even count the median is the upper of the
// two middle values: with 10 runs, index 5, the sixth smallest.
void summary(const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("%-34s min %8.1f  median %8.1f  max %8.1f  (%zu runs)\n", what, values.front(),
                values[values.size() / 2], values.back(), values.size());
}

// Reads the description once, outside the timed part, so each sample covers decodeFrames alone,
// run in this process without a player or display.
std::vector<double> decodeTimes() {
    std::string error;
    const auto description = readWindowDescription(embeddedWindowDescription(), error);
    if (!description) {
        throw std::runtime_error(error);
    }
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = Clock::now();
        if (!decodeFrames(description->frames, error)) {
            throw std::runtime_error(error);
        }
        times.push_back(ms(Clock::now() - start));
    }
    return times;
}

}  // namespace

int main() {
    try {
        summary("decode 28 frames (ms)", decodeTimes());

        // One display serves every pass and is made before the loop, so its own start-up stays out
        // of the launch times.
        VirtualDisplay display;
        std::vector<double> toFrameZero;
        std::vector<double> peakAtFrameTwo;
        std::vector<double> peakAfterFastRun;
        for (int i = 0; i < kRuns; ++i) {
            PlayerSession session(display);
            session.findWindow(std::chrono::seconds(10));
            ScreenWatcher watcher(session);
            if (!watcher.waitForFrame(0, std::chrono::seconds(10))) {
                throw std::runtime_error("frame 0 did not come: " + watcher.history());
            }
            // `by` is the later end of the span in which the change came, so the figure errs high
            // by at most the gap between two looks.
            toFrameZero.push_back(ms(watcher.changes().front().by - session.process().startedAt()));
            if (!watcher.waitForFrame(2, std::chrono::seconds(5))) {
                throw std::runtime_error("frame 2 did not come: " + watcher.history());
            }
            peakAtFrameTwo.push_back(static_cast<double>(session.peakMemoryKib()) / 1024);
            // Every frame shown many times over, at the fastest pace.
            session.xdotool({"mousemove", "--window", session.window(), "--sync", "1", "1"});
            std::this_thread::sleep_for(std::chrono::seconds(3));
            // A peak never falls, so within one pass this reading is at least the one at frame 2.
            peakAfterFastRun.push_back(static_cast<double>(session.peakMemoryKib()) / 1024);
        }
        summary("launch to frame 0 on screen (ms)", toFrameZero);
        summary("peak memory at frame 2 (MiB)", peakAtFrameTwo);
        summary("peak memory after fast run (MiB)", peakAfterFastRun);
    } catch (const std::exception& e) {
        // A failure in any pass ends the run before the three player summaries print; the decode
        // line is already out by then.
        std::fprintf(stderr, "measure: %s\n", e.what());
        return 1;
    }
}
