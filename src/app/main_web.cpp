// The player in a web page: the desktop program's form and stream, its turns run one for each
// of the page's frame callbacks. The end, any way it comes, reaches the page's script as the
// program's exit status (Module.onExit), with the last frame left on the canvas.
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include <emscripten/emscripten.h>

#include "description/embedded_window_description.hpp"
#include "description/window_description.hpp"
#include "engine/callback_driver.hpp"
#include "engine/main_form.hpp"
#include "ui/browser_window_system.hpp"

namespace {

// What the page's callbacks reach. Never destroyed: letting go of SDL's window would empty the
// canvas, and the page lets go of the whole program when it no longer shows it.
struct Player {
    std::optional<WindowDescription> description;
    std::unique_ptr<BrowserWindowSystem> window;
    std::unique_ptr<MainForm> form;
    std::unique_ptr<CallbackDriver> driver;
};
Player* player = nullptr;

// Ends the program with `status`: no more of the page's input, and no more turns, since the
// frame callbacks stop with the program. Cancelling them as well would have the runtime end the
// program a second time.
void end(int status) {
    if (player != nullptr && player->window) player->window->stopListening();
    emscripten_force_exit(status);
}

void fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", PLAYER_PROGRAM_NAME, message.c_str());
    end(1);
}

void frameCallback() {
    try {
        if (!player->driver->callback(CallbackDriver::Clock::now())) end(0);
    } catch (const std::bad_alloc&) {
        fail("not enough memory");
    } catch (const std::exception& e) {
        fail(e.what());
    }
}

}  // namespace

int main() {
    try {
        player = new Player;
        std::string error;
        player->description = readWindowDescription(embeddedWindowDescription(), error);
        if (!player->description) {
            fail("window description: " + error);
            return 1;
        }
        player->window = BrowserWindowSystem::create(*player->description, error);
        if (!player->window) {
            fail(error);
            return 1;
        }
        player->window->show();
        player->form = std::make_unique<MainForm>(*player->window);
        player->driver = std::make_unique<CallbackDriver>(*player->form, *player->window);
        // At the display's refresh: one turn, or nothing while a pause lasts.
        emscripten_set_main_loop(frameCallback, 0, false);
        return 0;
    } catch (const std::bad_alloc&) {
        fail("not enough memory to start");
    } catch (const std::exception& e) {
        fail(e.what());
    }
    return 1;
}
