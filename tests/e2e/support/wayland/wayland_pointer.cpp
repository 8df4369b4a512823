// e2e_virtual_pointer WIDTH HEIGHT: a pointer for the tests under a wlroots compositor, which
// has no other way in for pointer input when it runs headless. Commands come on stdin, one a
// line (pointer_commands.hpp); "ready" once the seat has the pointer, then "ok" after each
// command once the compositor has handled it, or "error: ..." and exit status 1.

#include <errno.h>
#include <linux/input-event-codes.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include <wayland-client.h>

#include "pointer_commands.hpp"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

struct Globals {
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
    std::uint32_t capabilities = 0;
};

void seatCapabilities(void* data, wl_seat*, std::uint32_t capabilities) {
    static_cast<Globals*>(data)->capabilities = capabilities;
}

void seatName(void*, wl_seat*, const char*) {}

const wl_seat_listener kSeatListener = {seatCapabilities, seatName};

void registryGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                    std::uint32_t) {
    auto* globals = static_cast<Globals*>(data);
    // The first seat only: the compositors the tests run have one, and the pointer has to
    // land on the seat whose capabilities are watched.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == nullptr) {
        globals->seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        wl_seat_add_listener(globals->seat, &kSeatListener, globals);
    } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0 &&
               globals->manager == nullptr) {
        // Version 1 has all that is used here; asking no more works with every compositor
        // that has the protocol at all.
        globals->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    }
}

void registryGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener = {registryGlobal, registryGlobalRemove};

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

[[noreturn]] void fail(const std::string& what) {
    say("error: " + what);
    std::exit(1);
}

// Why the connection broke, in the compositor's words where it gave any.
std::string connectionError(wl_display* display) {
    const int code = wl_display_get_error(display);
    if (code == EPROTO) {
        const wl_interface* interface = nullptr;
        std::uint32_t id = 0;
        const std::uint32_t error = wl_display_get_protocol_error(display, &interface, &id);
        return "protocol error " + std::to_string(error) + " on " +
               (interface != nullptr ? interface->name : "an unknown object") + "@" +
               std::to_string(id);
    }
    return std::string("lost the compositor: ") + std::strerror(code);
}

// The compositor's idea of the time: evdev timestamps are milliseconds of CLOCK_MONOTONIC, and
// a double click is judged by their difference.
std::uint32_t nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000 +
                                      static_cast<std::uint64_t>(ts.tv_nsec) / 1000000);
}

class VirtualPointer {
public:
    VirtualPointer(wl_display* display, zwlr_virtual_pointer_manager_v1* manager, wl_seat* seat,
                   std::uint32_t width, std::uint32_t height)
        : display_(display),
          pointer_(zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat)),
          width_(width),
          height_(height) {}

    VirtualPointer(const VirtualPointer&) = delete;
    VirtualPointer& operator=(const VirtualPointer&) = delete;

    void moveTo(std::uint32_t x, std::uint32_t y) {
        zwlr_virtual_pointer_v1_motion_absolute(pointer_, nowMs(), x, y, width_, height_);
        zwlr_virtual_pointer_v1_frame(pointer_);
    }

    void setButton(bool down) {
        zwlr_virtual_pointer_v1_button(
            pointer_, nowMs(), BTN_LEFT,
            down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
        zwlr_virtual_pointer_v1_frame(pointer_);
        down_ = down;
    }

    bool down() const { return down_; }

    // A button left down here outlives this device: sway 1.7's seat still counts it as held,
    // and clicks of it from any later pointer never reach a window.
    bool close() {
        if (down_) setButton(false);
        zwlr_virtual_pointer_v1_destroy(pointer_);
        return wl_display_roundtrip(display_) >= 0;
    }

private:
    wl_display* display_;
    zwlr_virtual_pointer_v1* pointer_;
    std::uint32_t width_;
    std::uint32_t height_;
    bool down_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    const auto width = argc == 3 ? parseOutputSize(argv[1]) : std::nullopt;
    const auto height = argc == 3 ? parseOutputSize(argv[2]) : std::nullopt;
    if (!width || !height) {
        std::fprintf(stderr,
                     "usage: e2e_virtual_pointer WIDTH HEIGHT (the output's size in pixels)\n");
        return 2;
    }

    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        const char* name = std::getenv("WAYLAND_DISPLAY");
        fail(std::string("cannot connect to the Wayland display ") +
             (name != nullptr ? name : "(WAYLAND_DISPLAY unset)") + ": " + std::strerror(errno));
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    // The globals, then the seat's first capabilities.
    for (int i = 0; i < 2; ++i) {
        if (wl_display_roundtrip(display) < 0) fail(connectionError(display));
    }
    if (globals.seat == nullptr) fail("the compositor has no wl_seat");
    if (globals.manager == nullptr) {
        fail("the compositor has no zwlr_virtual_pointer_manager_v1");
    }

    VirtualPointer pointer(display, globals.manager, globals.seat, *width, *height);
    // The compositor sends every client's seat its new capabilities while it handles the
    // request, before it answers this round trip: by "ready" the player has been sent them,
    // though it may not have read them yet.
    if (wl_display_roundtrip(display) < 0) fail(connectionError(display));
    if ((globals.capabilities & WL_SEAT_CAPABILITY_POINTER) == 0) {
        fail("the seat did not gain a pointer from the virtual one");
    }
    say("ready");

    std::string line;
    while (std::getline(std::cin, line)) {
        std::string error;
        const auto command = parsePointerCommand(line, *width, *height, error);
        if (!command) {
            pointer.close();
            fail(error);
        }
        switch (command->kind) {
            case PointerCommand::Kind::Move:
                pointer.moveTo(command->x, command->y);
                break;
            case PointerCommand::Kind::Press:
            case PointerCommand::Kind::Click:
                // A real button cannot go down twice; a test that asks for it has lost track.
                if (pointer.down()) {
                    pointer.close();
                    fail(std::string(command->kind == PointerCommand::Kind::Click ? "click"
                                                                                  : "press") +
                         ": the button is already down");
                }
                pointer.setButton(true);
                if (command->kind == PointerCommand::Kind::Click) pointer.setButton(false);
                break;
            case PointerCommand::Kind::Release:
                if (!pointer.down()) {
                    pointer.close();
                    fail("release: the button is not down");
                }
                pointer.setButton(false);
                break;
        }
        if (wl_display_roundtrip(display) < 0) fail(connectionError(display));
        say("ok");
    }
    if (std::cin.bad()) {
        pointer.close();
        fail("cannot read the commands");
    }

    zwlr_virtual_pointer_manager_v1_destroy(globals.manager);
    if (!pointer.close()) fail(connectionError(display));
    wl_seat_destroy(globals.seat);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
