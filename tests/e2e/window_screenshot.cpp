// window_screenshot <out.png>: runs the player on a private X server and saves what its window
// shows once frame 0 is on screen, for the README. Run through the readme_screenshot target.

#include <png.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

#include "player_session.hpp"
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
        png_image png{};
        png.version = PNG_IMAGE_VERSION;
        png.width = static_cast<png_uint_32>(shot->width);
        png.height = static_cast<png_uint_32>(shot->height);
        png.format = PNG_FORMAT_RGB;
        if (png_image_write_to_file(&png, argv[1], 0, shot->rgb.data(), 0, nullptr) == 0) {
            throw std::runtime_error(std::string(argv[1]) + ": " + png.message);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "window_screenshot: %s\n", e.what());
        return 1;
    }
    return 0;
}
