// window_screenshot <out.png>: runs the player on a private X server and saves what its window
// shows once frame 0 is on screen, for the README. Run through the readme_screenshot target.

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

#include "player_session.hpp"
#include "png_file.hpp"
#include "virtual_display.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_screenshot <out.png>\n");
        return 2;
    }
    try {
        VirtualDisplay display;
        PlayerSession session(display);
        session.findWindow(std::chrono::seconds(10));
        ScreenWatcher watcher(session);
        if (!watcher.waitForFrame(0, std::chrono::seconds(10))) {
            throw std::runtime_error("frame 0 did not come on screen: " + watcher.history());
        }
        std::string error;
        const auto shot = session.screenshot(error);
        if (!shot) throw std::runtime_error(error);
        if (!writePng(argv[1], *shot, error)) throw std::runtime_error(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "window_screenshot: %s\n", e.what());
        return 1;
    }
    return 0;
}
