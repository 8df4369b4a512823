// The player's start-up and running costs, each beside a reference measured in the same run on
// the same private X server, printed with their ratios:
//   - launch to frame 0 on screen, the player against bare_viewer (SDL + TurboJPEG, one frame),
//     interleaved run for run;
//   - decoding the 28 frames the way the player does against a plain single-threaded decode,
//     and a plain split of that decode over the same threads as the floor of the machine;
//   - peak resident memory once all frames are loaded;
//   - repaints per second and CPU share at the fastest pace, and CPU share at the start pace.
// The screen is read in-process, a band of rows through the picture every millisecond.
//
//   startup_bench <player> <bare_viewer> [runs]

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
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
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "child_process.hpp"
#include "description/embedded_window_description.hpp"
#include "description/window_description.hpp"
#include "frames/frame_decoding.hpp"
#include "frames/jpeg_decoder.hpp"
#include "frames/large_page_block.hpp"
#include "virtual_display.hpp"
#include "x_connection.hpp"

namespace {

using namespace std::chrono_literals;

constexpr int kBandTop = 200;  // rows through the drawing in every frame
constexpr int kBandRows = 40;
constexpr int kFrameWidth = 640;
constexpr auto kPollGap = 1ms;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The top-level window on screen that belongs to process `pid`, if there is one yet.
std::optional<Window> windowOf(Display* x, pid_t pid) {
    const Atom pidAtom = XInternAtom(x, "_NET_WM_PID", False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::optional<Window> found;
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count) == 0) {
        return found;
    }
    for (unsigned i = 0; i < count && !found; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(x, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                               &items, &after, &data) == Success &&
            data != nullptr && items == 1 &&
            static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(x, children[i], &attributes) != 0 &&
                attributes.map_state == IsViewable) {
                found = children[i];
            }
        }
        if (data != nullptr) XFree(data);
    }
    if (children != nullptr) XFree(children);
    return found;
}

// True when the band of rows in `window` shows exactly the same rows of `frame`.
bool bandShows(Display* x, Window window, const Picture& frame) {
    XImage* image = XGetImage(x, window, 0, kBandTop, kFrameWidth, kBandRows, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    bool same = true;
    for (int y = 0; y < kBandRows && same; ++y) {
        const std::uint8_t* want =
            frame.rgb.data() + (static_cast<std::size_t>(kBandTop + y) * kFrameWidth) * 3;
        for (int px = 0; px < kFrameWidth && same; ++px, want += 3) {
            const unsigned long pixel = XGetPixel(image, px, y);
            same = ((pixel >> 16) & 0xFF) == want[0] && ((pixel >> 8) & 0xFF) == want[1] &&
                   (pixel & 0xFF) == want[2];
        }
    }
    XDestroyImage(image);
    return same;
}

// Polls until `process` has a window showing `frame`; returns that moment, or throws.
Clock::time_point waitForFrame(Display* x, ChildProcess& process, const Picture& frame,
                               std::optional<Window>& window) {
    const auto deadline = Clock::now() + 20s;
    while (Clock::now() < deadline) {
        const auto next = Clock::now() + kPollGap;
        if (!window) window = windowOf(x, process.pid());
        if (window && bandShows(x, *window, frame)) return Clock::now();
        if (process.waitForExit(0s)) throw std::runtime_error("the program ended before showing");
        std::this_thread::sleep_until(next);
    }
    throw std::runtime_error("the frame did not come on screen within 20 s");
}

ChildProcess launch(const std::vector<std::string>& argv, const VirtualDisplay& display) {
    SpawnOptions options;
    options.display = display.name();
    return ChildProcess(argv, options);
}

// Time all threads of `pid` have run on a processor, from the scheduler's own accounting.
Clock::duration cpuTime(pid_t pid) {
    long long total = 0;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::ifstream in(task.path() / "schedstat");
        long long onCpu = 0;
        in >> onCpu;
        total += onCpu;
    }
    return std::chrono::nanoseconds(total);
}

// Repaints of `window` counted through the Damage extension, and CPU share of `pid`, over
// `span`.
std::pair<double, double> repaintsAndCpu(Display* x, Window window, pid_t pid,
                                         Clock::duration span) {
    int eventBase = 0, errorBase = 0;
    if (!XDamageQueryExtension(x, &eventBase, &errorBase)) {
        throw std::runtime_error("the X server has no Damage extension");
    }
    const Damage damage = XDamageCreate(x, window, XDamageReportRawRectangles);
    XSync(x, False);
    while (XPending(x) > 0) {
        XEvent discard;
        XNextEvent(x, &discard);
    }
    long repaints = 0;
    const auto cpuBefore = cpuTime(pid);
    const auto start = Clock::now();
    const auto end = start + span;
    while (Clock::now() < end) {
        while (XPending(x) > 0) {
            XEvent event;
            XNextEvent(x, &event);
            if (event.type == eventBase + XDamageNotify) {
                const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
                if (!notify.more) ++repaints;
            }
        }
        pollfd p{ConnectionNumber(x), POLLIN, 0};
        poll(&p, 1, 10);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = std::chrono::duration<double>(cpuTime(pid) - cpuBefore).count();
    XDamageDestroy(x, damage);
    XSync(x, False);
    return {static_cast<double>(repaints) / seconds, 100.0 * cpu / seconds};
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
        tjhandle decoder = tjInitDecompress();
        for (std::size_t i = next++; i < jpegs.size(); i = next++) {
            failed = failed || tjDecompress2(decoder, jpegs[i].data(),
                                             static_cast<unsigned long>(jpegs[i].size()), into[i],
                                             kFramePixelsWide, kFramePitch, kFramePixelsHigh,
                                             TJPF_BGRX, 0) != 0;
        }
        tjDestroy(decoder);
    };
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(decodeInTurn);
    decodeInTurn();
    for (std::thread& helper : helpers) helper.join();
    if (failed) throw std::runtime_error("a frame could not be decoded");
}

}  // namespace

int main(int argc, char** argv) {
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
        const Picture& frame0 = (*frames)[0];

        const std::string jpegPath = makeTempFile("bench-frame0") + ".jpg";
        std::ofstream(jpegPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(description->frames[0].data()),
                   static_cast<std::streamsize>(description->frames[0].size()));

        VirtualDisplay display;
        const XConnection connection(display.name());
        Display* x = connection.get();

        // Launch to frame 0, the two programs taking turns so that any drift of the machine
        // touches both alike.
        std::vector<double> playerStart, bareStart;
        for (int i = 0; i < runs; ++i) {
            for (int which = 0; which < 2; ++which) {
                const bool isPlayer = (which + i) % 2 == 0;
                ChildProcess process =
                    isPlayer ? launch({player}, display) : launch({bare, jpegPath}, display);
                std::optional<Window> window;
                const auto shown = waitForFrame(x, process, frame0, window);
                (isPlayer ? playerStart : bareStart).push_back(ms(shown - process.startedAt()));
                process.stop(SIGTERM, 2s);
            }
        }
        const double playerMs = median(playerStart), bareMs = median(bareStart);
        std::printf(
            "launch to frame 0 on screen, median of %d: player %.1f ms, bare SDL %.1f ms,"
            " ratio %.2f (target <= 1.1)\n",
            runs, playerMs, bareMs, playerMs / bareMs);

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
        ChildProcess process = launch({player}, display);
        std::optional<Window> window;
        waitForFrame(x, process, (*frames)[1], window);  // the loop's first step
        const long peakKib = processStatusKib(process.pid(), "VmHWM");
        std::printf("peak resident memory with the 28 frames loaded: %.1f MiB (target <= 48)\n",
                    static_cast<double>(peakKib) / 1024.0);
        const auto [startRate, startCpu] = repaintsAndCpu(x, *window, process.pid(), 5s);
        std::printf("start pace: %.2f repaints/s, CPU %.3f %% of a core (target <= 0.5)\n",
                    startRate, startCpu);
        XWarpPointer(x, None, *window, 0, 0, 0, 0, 0, 0);
        XSync(x, False);
        std::this_thread::sleep_for(1500ms);  // the move is handled after the current pause
        const auto [fastRate, fastCpu] = repaintsAndCpu(x, *window, process.pid(), 3s);
        std::printf("fastest pace: %.0f repaints/s, CPU %.1f %% of a core\n", fastRate, fastCpu);
        process.stop(SIGTERM, 2s);
        std::filesystem::remove(jpegPath);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "startup_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
