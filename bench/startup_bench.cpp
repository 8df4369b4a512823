// The player's start-up and running costs, each beside a reference measured in the same run on
// the same private X server, printed with their ratios:
//   - launch to frame 0 on screen, the player against bare_viewer (SDL + TurboJPEG, one frame),
//     interleaved run for run: once with no session bus, where SDL's D-Bus start pays for
//     trying to launch one, and once under dbus-run-session, with a bus as on a desktop;
//   - decoding the 28 frames the way the player does against a plain single-threaded decode,
//     and a plain split of that decode over the same threads as the floor of the machine;
//   - peak resident memory once all frames are loaded;
//   - repaints per second and CPU share at the start pace, over whole steps, and at the fastest
//     pace, on a desktop at 100 % and at 200 %. The CPU time is the kernel's clock of the whole
//     process, the count perf's task-clock reads, so threads that ended during the span still
//     count.
// The screen is read in-process, a band of rows through the picture every millisecond.
//
//   startup_bench <player> <bare_viewer> [runs]
//   startup_bench --launch-pairs <player> <bare_viewer> <frame0.jpg> <runs>
//     only the launch pairs, on $DISPLAY, in the environment given; prints the two medians in ms.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <time.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <signal.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "child_process.hpp"
#include "description/embedded_window_description.hpp"
#include "description/window_description.hpp"
#include "frame_support/jpeg_decoder.hpp"
#include "frames/decompressor.hpp"
#include "frames/frame_decoding.hpp"
#include "frames/large_page_block.hpp"
#include "sequence/frame_sequence.hpp"
#include "test_files.hpp"
#include "virtual_display.hpp"
#include "window_capture.hpp"
#include "x_connection.hpp"
#include "x_desktop.hpp"

namespace {

using namespace std::chrono_literals;

constexpr int kBandTop = 200;  // rows through the drawing in every frame
constexpr int kBandRows = 40;
constexpr auto kPollGap = 1ms;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// True when the band of rows in `window` shows exactly the same rows of `frame`.
bool bandShows(Display* x, Window window, const Picture& frame) {
    const XImageOwner image(
        XGetImage(x, window, 0, kBandTop, kFramePixelsWide, kBandRows, AllPlanes, ZPixmap));
    if (!image) return false;
    bool same = true;
    for (int y = 0; y < kBandRows && same; ++y) {
        const std::uint8_t* want =
            frame.rgb.data() + (static_cast<std::size_t>(kBandTop + y) * kFramePixelsWide) * 3;
        for (int px = 0; px < kFramePixelsWide && same; ++px, want += 3) {
            const unsigned long pixel = XGetPixel(image.get(), px, y);
            same = ((pixel >> 16) & 0xFF) == want[0] && ((pixel >> 8) & 0xFF) == want[1] &&
                   (pixel & 0xFF) == want[2];
        }
    }
    return same;
}

// Polls until `process` has a window showing `frame`; returns that moment, or throws.
Clock::time_point waitForFrame(Display* x, ChildProcess& process, const Picture& frame,
                               std::optional<Window>& window) {
    const auto deadline = Clock::now() + 20s;
    while (Clock::now() < deadline) {
        const auto next = Clock::now() + kPollGap;
        if (!window) {
            const std::vector<XWindowId> shown = windowsOfProcess(x, process.pid());
            if (!shown.empty()) window = shown.front();
        }
        if (window && bandShows(x, *window, frame)) return Clock::now();
        if (process.waitForExit(0s)) throw std::runtime_error("the program ended before showing");
        std::this_thread::sleep_until(next);
    }
    throw std::runtime_error("the frame did not come on screen within 20 s");
}

ChildProcess launch(const std::vector<std::string>& argv, const std::string& display) {
    SpawnOptions options;
    options.display = display;
    return ChildProcess(argv, options);
}

struct LaunchMedians {
    double player = 0;  // ms from fork to frame 0 on screen
    double bare = 0;
};

// Launch to frame 0 on screen, `runs` of each program, the two taking turns so that any drift
// of the machine touches both alike.
LaunchMedians launchPairs(const std::string& display, const std::string& player,
                          const std::string& bare, const std::string& jpegPath, int runs) {
    std::string error;
    const auto description = readWindowDescription(embeddedWindowDescription(), error);
    if (!description) throw std::runtime_error(error);
    const auto frame0 = decodeJpeg(description->frames[0], error);
    if (!frame0) throw std::runtime_error(error);
    const XConnection connection(display);
    Display* x = connection.get();
    std::vector<double> playerStart, bareStart;
    for (int i = 0; i < runs; ++i) {
        for (int which = 0; which < 2; ++which) {
            const bool isPlayer = (which + i) % 2 == 0;
            ChildProcess process =
                isPlayer ? launch({player}, display) : launch({bare, jpegPath}, display);
            std::optional<Window> window;
            const auto shown = waitForFrame(x, process, *frame0, window);
            (isPlayer ? playerStart : bareStart).push_back(ms(shown - process.startedAt()));
            process.stop(SIGTERM, 2s);
        }
    }
    return {median(playerStart), median(bareStart)};
}

void printLaunch(int runs, const char* bus, LaunchMedians m) {
    std::printf(
        "launch to frame 0 on screen, median of %d, %s: player %.1f ms, bare SDL %.1f ms,"
        " ratio %.2f (target <= 1.1)\n",
        runs, bus, m.player, m.bare, m.player / m.bare);
}

// The same launch pairs in a second copy of this program under dbus-run-session, which starts a
// private session bus for it and ends the bus after; the bus's start is outside the timing.
LaunchMedians launchPairsUnderBus(const std::string& display, const std::string& player,
                                  const std::string& bare, const std::string& jpegPath, int runs) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    const ToolResult result = runTool({"dbus-run-session", "--", self, "--launch-pairs", player,
                                       bare, jpegPath, std::to_string(runs)},
                                      display, std::chrono::minutes(10));
    LaunchMedians m;
    if (!result.ok() || std::sscanf(result.out.c_str(), "%lf %lf", &m.player, &m.bare) != 2) {
        throw std::runtime_error(
            "the launch pairs under dbus-run-session failed: " +
            (result.timedOut ? std::string("timed out") : describeWaitStatus(result.status)));
    }
    return m;
}

// Time all threads of `pid` have run on a processor, those that have ended included. A sum over
// /proc/<pid>/task would drop the time of every thread that ends between two readings.
Clock::duration cpuTime(pid_t pid) {
    clockid_t clock = 0;
    timespec t{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &t) != 0) {
        throw std::runtime_error("cannot read the CPU clock of process " + std::to_string(pid));
    }
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// Repaints of one window, seen through the Damage extension: one for each finished update.
class RepaintWatch {
public:
    // Starts watching `window`; throws when the server has no Damage extension.
    RepaintWatch(Display* x, Window window) : x_(x) {
        int errorBase = 0;
        if (!XDamageQueryExtension(x_, &eventBase_, &errorBase)) {
            throw std::runtime_error("the X server has no Damage extension");
        }
        damage_ = XDamageCreate(x_, window, XDamageReportRawRectangles);
        XSync(x_, False);
        while (XPending(x_) > 0) {
            XEvent discard;
            XNextEvent(x_, &discard);
        }
    }
    ~RepaintWatch() {
        XDamageDestroy(x_, damage_);
        XSync(x_, False);
    }
    RepaintWatch(const RepaintWatch&) = delete;
    RepaintWatch& operator=(const RepaintWatch&) = delete;

    // Repaints that arrive before `deadline`, counted until then or until `enough` of them.
    long count(Clock::time_point deadline, long enough) {
        long repaints = 0;
        while (repaints < enough && Clock::now() < deadline) {
            while (repaints < enough && XPending(x_) > 0) {
                XEvent event;
                XNextEvent(x_, &event);
                if (event.type == eventBase_ + XDamageNotify &&
                    !reinterpret_cast<const XDamageNotifyEvent&>(event).more) {
                    ++repaints;
                }
            }
            if (repaints < enough) {
                pollfd p{ConnectionNumber(x_), POLLIN, 0};
                poll(&p, 1, 10);
            }
        }
        return repaints;
    }

private:
    Display* x_;
    int eventBase_ = 0;
    Damage damage_ = 0;
};

struct Pace {
    double repaintsPerSecond = 0;
    double cpuPercent = 0;  // of one core
};

// Pace over `span` of wall time, for a pace too fast for a few repaints more or less to matter.
Pace paceOver(RepaintWatch& watch, pid_t pid, Clock::duration span) {
    const auto cpuBefore = cpuTime(pid);
    const auto start = Clock::now();
    const long repaints = watch.count(start + span, std::numeric_limits<long>::max());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = std::chrono::duration<double>(cpuTime(pid) - cpuBefore).count();
    return {static_cast<double>(repaints) / seconds, 100.0 * cpu / seconds};
}

// Pace over the next `steps` repaints, for a call made as one repaint has just been seen. At a
// slow pace a span of wall time holds a step more or less by its phase, a fifth of the figure at
// five steps; whole steps hold none.
Pace paceOverSteps(RepaintWatch& watch, pid_t pid, long steps, Clock::duration timeout) {
    const auto cpuBefore = cpuTime(pid);
    const auto start = Clock::now();
    if (watch.count(start + timeout, steps) < steps) {
        throw std::runtime_error("the player stopped repainting");
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = std::chrono::duration<double>(cpuTime(pid) - cpuBefore).count();
    return {static_cast<double>(steps) / seconds, 100.0 * cpu / seconds};
}

// Decodes every JPEG into fresh 32-bit memory, on `threads` threads taking the frames in turn,
// with nothing else: no header check, no frame kept back, no waiting for the workers. With
// `huge`, the memory is one block on 2 MiB pages where the system has them, as the player takes
// it; without, a buffer of ordinary pages for each frame.
void plainDecode(const FrameJpegs& jpegs, bool huge, unsigned threads) {
    std::optional<LargePageBlock> block;
    std::vector<std::unique_ptr<unsigned char[]>> buffers(jpegs.size());
    std::vector<unsigned char*> into(jpegs.size());
    if (huge) {
        block.emplace(kFrameBytes * jpegs.size());
        for (std::size_t i = 0; i < jpegs.size(); ++i) into[i] = block->data() + i * kFrameBytes;
    } else {
        for (std::size_t i = 0; i < jpegs.size(); ++i) {
            buffers[i].reset(new unsigned char[kFrameBytes]);
            into[i] = buffers[i].get();
        }
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    const auto decodeInTurn = [&] {
        const Decompressor decoder = makeDecompressor();
        for (std::size_t i = next++; i < jpegs.size(); i = next++) {
            // A decompressor TurboJPEG could not make is null, and fails here.
            failed = failed || tjDecompress2(decoder.get(), jpegs[i].data(),
                                             static_cast<unsigned long>(jpegs[i].size()), into[i],
                                             kFramePixelsWide, kFramePitch, kFramePixelsHigh,
                                             TJPF_BGRX, 0) != 0;
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(decodeInTurn);
    decodeInTurn();
    for (std::thread& helper : helpers) helper.join();
    if (failed) throw std::runtime_error("a frame could not be decoded");
}

// The fastest pace again on a desktop scaled to 200 % (Xft.dpi 192), where each repaint draws a
// frame of 1280 x 960, every pixel repeated, into a window of 1286 x 968: beside the figure at 96.
void printFastestPaceAt200Percent(const std::string& player) {
    VirtualDisplay display({24, true, 1920, 1200});
    const TempPath resources(TempPath::Kind::File, "bench-xft-dpi");
    std::ofstream(resources.path()) << "Xft.dpi: 192\n";
    const ToolResult merged =
        runTool({"xrdb", "-nocpp", "-merge", resources.path().string()}, display.name(), 10s);
    if (!merged.ok()) throw std::runtime_error("xrdb -merge failed");
    const XConnection connection(display.name());
    Display* x = connection.get();
    ChildProcess process = launch({player}, display.name());
    std::optional<Window> window;
    const auto deadline = Clock::now() + 20s;
    while (!window && Clock::now() < deadline) {
        const std::vector<XWindowId> shown = windowsOfProcess(x, process.pid());
        if (!shown.empty()) window = shown.front();
        std::this_thread::sleep_for(10ms);
    }
    if (!window) throw std::runtime_error("no window at 192 pixels an inch");
    XWindowAttributes attributes{};
    XGetWindowAttributes(x, *window, &attributes);
    std::this_thread::sleep_for(1500ms);  // frame 0, and the others decoded
    XWarpPointer(x, None, *window, 0, 0, 0, 0, 0, 0);
    XSync(x, False);
    std::this_thread::sleep_for(1500ms);  // the move is handled after the current pause
    {
        RepaintWatch watch(x, *window);
        const Pace fastest = paceOver(watch, process.pid(), 3s);
        std::printf(
            "fastest pace at 192 pixels an inch (window %d x %d): %.0f repaints/s, CPU "
            "%.1f %% of a core\n",
            attributes.width, attributes.height, fastest.repaintsPerSecond, fastest.cpuPercent);
    }
    process.stop(SIGTERM, 2s);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::strcmp(argv[1], "--launch-pairs") == 0) {
        try {
            const char* display = std::getenv("DISPLAY");
            if (display == nullptr) throw std::runtime_error("no DISPLAY");
            const LaunchMedians m =
                launchPairs(display, argv[2], argv[3], argv[4], std::stoi(argv[5]));
            std::printf("%.3f %.3f\n", m.player, m.bare);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "startup_bench: %s\n", e.what());
            return 1;
        }
        return 0;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: startup_bench <player> <bare_viewer> [runs]\n");
        return 2;
    }
    const std::string player = argv[1];
    const std::string bare = argv[2];
    // Launch times on a virtual machine spread by tens of milliseconds from run to run, mostly
    // in SDL's start; 31 pairs keep the median's ratio steady to a few hundredths.
    const int runs = argc > 3 ? std::stoi(argv[3]) : 31;
    try {
        std::string error;
        const auto description = readWindowDescription(embeddedWindowDescription(), error);
        if (!description) throw std::runtime_error(error);
        const auto frames = decodeFrames(description->frames, error);
        if (!frames) throw std::runtime_error(error);

        const TempPath jpegFolder(TempPath::Kind::Directory, "bench-frame0");
        const std::string jpegPath = (jpegFolder.path() / "frame0.jpg").string();
        std::ofstream(jpegPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(description->frames[0].data()),
                   static_cast<std::streamsize>(description->frames[0].size()));

        // Without a bus of its own the bench's environment may still lead libdbus to one: the
        // address in the environment, or the user's bus in the runtime folder.
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
            runtime != nullptr && std::filesystem::exists(std::string(runtime) + "/bus")) {
            unsetenv("XDG_RUNTIME_DIR");
        }

        VirtualDisplay display;
        const XConnection connection(display.name());
        Display* x = connection.get();

        printLaunch(runs, "no session bus",
                    launchPairs(display.name(), player, bare, jpegPath, runs));
        printLaunch(runs, "under dbus-run-session",
                    launchPairsUnderBus(display.name(), player, bare, jpegPath, runs));

        // Decoding: the player's way; one thread doing the same into the same kind of memory;
        // and a plain split of it over as many threads as the player has, the machine's floor.
        // They take turns. Then one thread into ordinary pages, apart, since what it leaves
        // behind in the memory system slows whatever maps memory next. A decode takes some
        // 10 ms, and on a virtual machine a round now and then takes half as long again; 31
        // rounds keep those few from moving the medians.
        constexpr int kDecodeRounds = 31;
        const unsigned workers = decodingWorkers();
        std::vector<double> decodes[3];  // player, one thread, plain split
        for (int i = 0; i < kDecodeRounds; ++i) {
            for (int which = 0; which < 3; ++which) {
                const int way = (which + i) % 3;
                const auto start = Clock::now();
                if (way == 0) {
                    // All processors from the start, as once the player's first frame is on
                    // screen; the player holds them back only while its window is shown.
                    FrameDecoding decoding(description->frames, PixelLayout::Bgrx, workers);
                    decoding.startWorkers();
                    decoding.waitForAll();
                } else {
                    plainDecode(description->frames, true, way == 1 ? 1 : workers);
                }
                decodes[way].push_back(ms(Clock::now() - start));
            }
        }
        std::vector<double> plainSmall;
        for (int i = 0; i < 10; ++i) {
            const auto start = Clock::now();
            plainDecode(description->frames, false, 1);
            plainSmall.push_back(ms(Clock::now() - start));
        }
        const double playerDecode = median(decodes[0]), single = median(decodes[1]),
                     split = median(decodes[2]);
        std::printf(
            "decode of the 28 frames, median of %d: player (%u workers) %.1f ms, "
            "single-threaded into the same memory %.1f ms, ratio %.2f (target <= 0.6); "
            "plain split over %u threads %.1f ms, ratio %.2f; "
            "single-threaded into 4 KiB pages, median of 10, %.1f ms, ratio %.2f\n",
            kDecodeRounds, workers, playerDecode, single, playerDecode / single, workers, split,
            split / single, median(plainSmall), playerDecode / median(plainSmall));

        // One longer run: memory once loaded, the start pace, then the fastest pace.
        ChildProcess process = launch({player}, display.name());
        std::optional<Window> window;
        waitForFrame(x, process, (*frames)[1], window);  // the loop's first step
        const long peakKib = processStatusKib(process.pid(), "VmHWM");
        std::printf("peak resident memory with the 28 frames loaded: %.1f MiB (target <= 48)\n",
                    static_cast<double>(peakKib) / 1024.0);
        {
            // Two spans in a row: work left over from the start shows as a first span dearer
            // than the second.
            RepaintWatch watch(x, *window);
            constexpr long kSteps = 4;
            if (watch.count(Clock::now() + 5s, 1) < 1) {  // the second step's repaint
                throw std::runtime_error("the player stopped repainting");
            }
            const Pace first = paceOverSteps(watch, process.pid(), kSteps, 10s);
            const Pace next = paceOverSteps(watch, process.pid(), kSteps, 10s);
            std::printf(
                "start pace, repaints 2 to %ld of the loop: %.2f repaints/s, CPU %.3f %% of a core "
                "(target <= 0.5); repaints %ld to %ld: %.2f repaints/s, CPU %.3f %%\n",
                2 + kSteps, first.repaintsPerSecond, first.cpuPercent, 2 + kSteps, 2 + 2 * kSteps,
                next.repaintsPerSecond, next.cpuPercent);
        }
        XWarpPointer(x, None, *window, 0, 0, 0, 0, 0, 0);
        XSync(x, False);
        std::this_thread::sleep_for(1500ms);  // the move is handled after the current pause
        {
            RepaintWatch watch(x, *window);  // gone before the window is
            const Pace fastest = paceOver(watch, process.pid(), 3s);
            std::printf("fastest pace: %.0f repaints/s, CPU %.1f %% of a core\n",
                        fastest.repaintsPerSecond, fastest.cpuPercent);
        }
        process.stop(SIGTERM, 2s);
        printFastestPaceAt200Percent(player);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "startup_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
