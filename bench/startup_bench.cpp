// The player's start-up and running costs, each beside a reference measured in the same run on
// the same private X server, printed with their ratios:
//   - launch to frame 0 on screen, the player against bare_viewer (SDL + TurboJPEG, one frame),
//     bare_xlib_viewer (Xlib + TurboJPEG, no toolkit) and feh showing frame 0's JPEG, in rounds
//     of one launch each in rotated order: once with no session bus, where SDL's D-Bus start
//     pays for trying to launch one, and once under dbus-run-session, with a bus as on a
//     desktop. Each launch is watched by a LaunchDetector, which also tells whether its window
//     was ever seen mapped but not showing frame 0 (for feh, frame 0 as its image library
//     decodes it);
//   - where each launch's time goes: the same four again with a tracer preloaded
//     (launch_phases.cpp), which notes when each reaches main, SDL's start, the window's making,
//     the map picture, the map and the first present, with the X requests and the replies
//     waited for up to each;
//   - decoding the 28 frames the way the player does against a plain single-threaded decode,
//     and a plain split of that decode over the same threads as the floor of the machine;
//   - peak resident memory once all frames are loaded;
//   - repaints per second and CPU share at the start pace, over whole steps, and at the fastest
//     pace, on a desktop at 100 % and at 200 %. The CPU time is the kernel's clock of the whole
//     process, the count perf's task-clock reads, so threads that ended during the span still
//     count.
// The screen is read in-process every millisecond: for the launches through shared memory, the
// whole window; for the first step, a band of rows through the picture.
//
//   startup_bench <player> <bare_viewer> <bare_xlib_viewer> [rounds]
//   startup_bench --launch-rounds <player> <bare_viewer> <bare_xlib_viewer> <frame0.jpg> <rounds>
//     only the launch rounds, on $DISPLAY, in the environment given; prints one line a launch:
//     the program's number, ms to frame 0, looks at the mapped window, looks that saw another
//     picture.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <time.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <signal.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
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
#include "launch_detector.hpp"
#include "launch_phases_report.hpp"
#include "median.hpp"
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
constexpr int kDefaultRounds = 31;
constexpr int kPhaseRounds = 11;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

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

// Frame 0 decoded by TurboJPEG with `flags` (TJFLAG_*).
Picture decodeFrameZero(const FrameJpegs& jpegs, int flags) {
    const Decompressor decoder = makeDecompressor();
    Picture frame;
    frame.width = kFramePixelsWide;
    frame.height = kFramePixelsHigh;
    frame.rgb.resize(std::size_t{kFramePixelsWide} * kFramePixelsHigh * 3);
    if (!decoder || tjDecompress2(decoder.get(), jpegs[0].data(),
                                  static_cast<unsigned long>(jpegs[0].size()), frame.rgb.data(),
                                  kFramePixelsWide, 0, kFramePixelsHigh, TJPF_RGB, flags) != 0) {
        throw std::runtime_error("frame 0 cannot be decoded");
    }
    return frame;
}

// Frame 0 as each contender shows it, pixel for pixel: as TurboJPEG decodes it by default, the
// way the player and the bare programs do; and with the colour planes upsampled the fast way,
// which is what feh's image library asks libjpeg for.
// The programs whose launch to frame 0 is measured, the player first.
constexpr int kContenders = 4;
constexpr const char* kContenderNames[kContenders] = {"player", "bare SDL", "bare Xlib", "feh"};
constexpr int kFeh = 3;

struct FrameZero {
    Picture exact;
    Picture fastUpsampled;

    // What contender `which` (in the order of kContenderNames) shows.
    const Picture& shownBy(int which) const { return which == kFeh ? fastUpsampled : exact; }
};

FrameZero frameZero(const FrameJpegs& jpegs) {
    return {decodeFrameZero(jpegs, 0), decodeFrameZero(jpegs, TJFLAG_FASTUPSAMPLE)};
}

// The command lines of the four, in the order of kContenderNames.
std::vector<std::vector<std::string>> contenderCommands(const std::string& player,
                                                        const std::string& bareSdl,
                                                        const std::string& bareXlib,
                                                        const std::string& jpegPath) {
    return {{player},
            {bareSdl, jpegPath},
            {bareXlib, jpegPath},
            {"feh", "--geometry", "643x484", jpegPath}};
}

// Each contender's launches, by round.
using Launches = std::array<std::vector<LaunchSighting>, kContenders>;

// `rounds` rounds of one launch of each contender to frame 0 on screen, round r starting with
// contender r mod 4 and going on in turn, so that each takes each place in the order alike and
// any drift of the machine touches all four alike within a round.
Launches launchRounds(const std::string& display,
                      const std::vector<std::vector<std::string>>& commands,
                      const FrameZero& frame0, int rounds) {
    LaunchDetector detector(display);
    Launches launches;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < kContenders; ++turn) {
            const int which = (round + turn) % kContenders;
            detector.expectNewWindow(frame0.shownBy(which));
            ChildProcess process = launch(commands[static_cast<std::size_t>(which)], display);
            try {
                launches[which].push_back(detector.watch(process, kPollGap, 20s));
            } catch (const std::runtime_error& e) {
                throw std::runtime_error(std::string(kContenderNames[which]) + ": " + e.what());
            }
            process.stop(SIGTERM, 2s);
        }
    }
    return launches;
}

// One line a launch, for a copy of this program to hand its launches to the first.
void writeLaunches(const Launches& launches) {
    for (int which = 0; which < kContenders; ++which) {
        for (const LaunchSighting& l : launches[which]) {
            std::printf("%d %.3f %d %d\n", which, l.msToPicture, l.looks, l.looksAtOther);
        }
    }
}

Launches readLaunches(const std::string& text) {
    Launches launches;
    std::istringstream lines(text);
    int which = 0;
    LaunchSighting l;
    while (lines >> which >> l.msToPicture >> l.looks >> l.looksAtOther) {
        if (which < 0 || which >= kContenders) break;
        launches[which].push_back(l);
    }
    if (!lines.eof() || launches[0].empty() ||
        std::any_of(launches.begin(), launches.end(),
                    [&](const auto& runs) { return runs.size() != launches[0].size(); })) {
        throw std::runtime_error("the launches under dbus-run-session came back garbled");
    }
    return launches;
}

// The same rounds in a second copy of this program under dbus-run-session, which starts a
// private session bus for it and ends the bus after; the bus's start is outside the timing.
Launches launchRoundsUnderBus(const std::string& display, const std::string& player,
                              const std::string& bareSdl, const std::string& bareXlib,
                              const std::string& jpeg, int rounds) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    const ToolResult result = runTool({"dbus-run-session", "--", self, "--launch-rounds", player,
                                       bareSdl, bareXlib, jpeg, std::to_string(rounds)},
                                      display, std::chrono::minutes(10));
    if (!result.ok()) {
        throw std::runtime_error(
            "the launches under dbus-run-session failed: " +
            (result.timedOut ? std::string("timed out") : describeWaitStatus(result.status)));
    }
    return readLaunches(result.out);
}

int seenOther(const std::vector<LaunchSighting>& launches) {
    return static_cast<int>(
        std::count_if(launches.begin(), launches.end(),
                      [](const LaunchSighting& l) { return l.looksAtOther > 0; }));
}

void printLaunches(const char* bus, const Launches& launches) {
    const std::size_t rounds = launches[0].size();
    std::array<double, kContenders> medians{};
    for (int which = 0; which < kContenders; ++which) {
        std::vector<double> times;
        for (const LaunchSighting& l : launches[which]) times.push_back(l.msToPicture);
        medians[which] = median(times);
    }
    // The player's time over another's, round by round: a round's launches ran side by side.
    const auto ratioTo = [&](int which) {
        std::vector<double> ratios;
        for (std::size_t r = 0; r < rounds; ++r) {
            ratios.push_back(launches[0][r].msToPicture / launches[which][r].msToPicture);
        }
        return median(ratios);
    };
    std::printf(
        "launch to frame 0 on screen, %s, medians of %zu rounds in rotated order: "
        "player %.1f ms, bare SDL %.1f ms, bare Xlib %.1f ms, feh %.1f ms; "
        "medians of the rounds' ratios: player / bare SDL %.2f (target <= 0.8), "
        "player / bare Xlib %.2f (target < 2.5), player / feh %.2f (target <= 0.9)\n",
        bus, rounds, medians[0], medians[1], medians[2], medians[3], ratioTo(1), ratioTo(2),
        ratioTo(3));
    std::printf("window seen mapped but not showing frame 0, %s: player %d of %zu launches", bus,
                seenOther(launches[0]), rounds);
    for (int which = 1; which < kContenders; ++which) {
        std::printf(", %s %d of %zu", kContenderNames[which], seenOther(launches[which]),
                    launches[which].size());
    }
    std::printf("\n");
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
    if (argc == 7 && std::strcmp(argv[1], "--launch-rounds") == 0) {
        try {
            const char* display = std::getenv("DISPLAY");
            if (display == nullptr) throw std::runtime_error("no DISPLAY");
            std::string error;
            const auto description = readWindowDescription(embeddedWindowDescription(), error);
            if (!description) throw std::runtime_error(error);
            writeLaunches(launchRounds(display,
                                       contenderCommands(argv[2], argv[3], argv[4], argv[5]),
                                       frameZero(description->frames), std::stoi(argv[6])));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "startup_bench: %s\n", e.what());
            return 1;
        }
        return 0;
    }
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: startup_bench <player> <bare_viewer> <bare_xlib_viewer> [rounds]\n");
        return 2;
    }
    const std::string player = argv[1];
    const std::string bareSdl = argv[2];
    const std::string bareXlib = argv[3];
    // Launch times on a virtual machine spread by tens of milliseconds from run to run, mostly
    // in SDL's start. 31 rounds give 62 launches of the player for the count of windows seen
    // empty and keep the launches of both bus cases within half a minute.
    const int rounds = argc > 4 ? std::stoi(argv[4]) : kDefaultRounds;
    try {
        std::string error;
        const auto description = readWindowDescription(embeddedWindowDescription(), error);
        if (!description) throw std::runtime_error(error);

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

        const FrameZero frame0 = frameZero(description->frames);
        const auto commands = contenderCommands(player, bareSdl, bareXlib, jpegPath);
        const Launches alone = launchRounds(display.name(), commands, frame0, rounds);
        printLaunches("no session bus", alone);
        const Launches underBus =
            launchRoundsUnderBus(display.name(), player, bareSdl, bareXlib, jpegPath, rounds);
        printLaunches("under dbus-run-session", underBus);
        std::vector<TracedProgram> traced;
        for (int which = 0; which < kContenders; ++which) {
            traced.push_back({kContenderNames[which], commands[static_cast<std::size_t>(which)],
                              &frame0.shownBy(which)});
        }
        printLaunchPhases(display.name(), LAUNCH_PHASES_TRACER, traced, kPhaseRounds);
        std::printf(
            "the player's window seen mapped but not showing frame 0: %d of %zu launches"
            " in all (target 0)\n",
            seenOther(alone[0]) + seenOther(underBus[0]), alone[0].size() + underBus[0].size());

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
        // Decoded only now: the launches above are forked from this process, and a fork copies
        // the mappings of all it holds.
        const auto frames = decodeFrames(description->frames, error);
        if (!frames) throw std::runtime_error(error);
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
