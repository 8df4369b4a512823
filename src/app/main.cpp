/*
 * Runs the player from the command line to the exit status: 0 after playing or a requested text, 1
 * for a failure, 2 for a misuse. The command line is settled first, so asking for help neither
 * reads the description nor opens a window. After that the description feeds the window, the form
 * works on the window, and the driver runs both.
 */
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.hpp"
#include "app/system_console.hpp"
#include "description/embedded_window_description.hpp"
#include "description/window_description.hpp"
#include "engine/driver.hpp"
#include "engine/main_form.hpp"
#include "ui/sdl_window_system.hpp"

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", PLAYER_PROGRAM_NAME, message.c_str());
    showFailure(message);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    useTheStartingConsole();
    // Drops the program's name; with argc 0 there is none, both ends coincide and the list is
    // empty.
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    switch (requestOf(arguments)) {
        case Request::Help:
            std::fputs(usage(PLAYER_PROGRAM_NAME).c_str(), stdout);
            return 0;
        case Request::Version:
            std::fputs(versionLine(PLAYER_PROGRAM_NAME, PLAYER_VERSION).c_str(), stdout);
            return 0;
        case Request::Misuse:
            std::fputs(usage(PLAYER_PROGRAM_NAME).c_str(), stderr);
            return 2;
        case Request::Play:
            break;
    }
    try {
        std::string error;
        const auto description = readWindowDescription(embeddedWindowDescription(), error);
        if (!description) {
            return fail("window description: " + error);
        }
        auto window = SdlWindowSystem::create(*description, error);
        if (!window) {
            return fail(error);
        }
        // The window system holds the frames as it decodes them; a frame that cannot be
        // decoded ends the loading with the decoder's message.
        window->show();
        // Declared after the window it refers to, so it is destroyed before it.
        MainForm form(*window);
        Driver(form, *window).run();
        return 0;
    } catch (const std::bad_alloc&) {
        // Must precede the handler below, which would also catch bad_alloc.
        return fail("not enough memory to start");
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}
