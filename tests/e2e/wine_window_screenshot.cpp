// wine_window_screenshot <player.exe> <work folder> <out.png>: runs the Windows build under Wine
// on a private X server with no window manager, in a fresh Wine prefix in the work folder, and
// saves its whole window, with the frame and title bar Wine draws as Windows does, once frame 0
// is on screen. For the README; run through the Windows build's readme_screenshot target.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "frame_set.hpp"
#include "player_session.hpp"
#include "png_file.hpp"
#include "virtual_display.hpp"
#include "wine_prefix.hpp"

namespace {

using namespace std::chrono_literals;

// The client area inside a shot of the whole window: Wine's frame is as wide on the left, the
// right and the bottom, and the title bar lies above it.
std::optional<Picture> clientAreaOf(const Picture& window) {
    const int border = (window.width - kClientWidth) / 2;
    const int top = window.height - kClientHeight - border;
    if (border < 0 || top < 0) return std::nullopt;
    Picture client{kClientWidth, kClientHeight,
                   std::vector<std::uint8_t>(std::size_t(kClientWidth) * kClientHeight * 3)};
    for (int y = 0; y < kClientHeight; ++y) {
        std::copy_n(window.pixel(border, top + y), std::size_t(kClientWidth) * 3,
                    client.pixel(0, y));
    }
    return client;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: wine_window_screenshot <player.exe> <work folder> <out.png>\n");
        return 2;
    }
    try {
        const std::filesystem::path prefix = std::filesystem::absolute(argv[2]) / "prefix";
        makeFreshWinePrefix(prefix);
        // Wine draws the window's frame itself, as Windows would, instead of leaving it to a
        // window manager.
        const ToolResult set = runTool({"wine", "reg", "add", R"(HKCU\Software\Wine\X11 Driver)",
                                        "/v", "Decorated", "/d", "N", "/f"},
                                       "", 60s, wineSettings(prefix));
        if (!set.ok()) throw std::runtime_error("wine reg add: " + describeWaitStatus(set.status));

        VirtualDisplay display(ScreenOptions{.sharedMemory = false});
        {
            PlayerSession session(display, {"wine", std::filesystem::absolute(argv[1]).string()},
                                  wineSettings(prefix));
            session.findWindow(kWineStart);
            std::optional<Picture> shot;
            const auto giveUp = Clock::now() + kDeadline;
            while (Clock::now() < giveUp) {
                std::string error;
                shot = session.screenshot(error);
                if (!shot) throw std::runtime_error(error);
                const auto client = clientAreaOf(*shot);
                if (client && FrameSet::embedded().identify(*client) == 0) break;
                shot.reset();
                std::this_thread::sleep_for(10ms);
            }
            if (!shot) throw std::runtime_error("frame 0 did not come on screen");
            std::string error;
            if (!writePng(argv[3], *shot, error)) throw std::runtime_error(error);
            session.disconnect();
        }
        removeTestPrefix(prefix);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "wine_window_screenshot: %s\n", e.what());
        return 1;
    }
    return 0;
}
