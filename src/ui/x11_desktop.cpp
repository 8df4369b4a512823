#include <signal.h>

#include <cstddef>
#include <optional>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include "frames/large_page_block.hpp"
#include "ui/desktop.hpp"
#include "ui/scoped_environment.hpp"
#include "ui/screen_density.hpp"
#include "ui/x11_desktop.hpp"
#include "ui/x11_map_picture.hpp"

namespace {

constexpr double kMostDpi = 30.0 * kStandardDpi;

struct XrmDestroy {
    void operator()(_XrmHashBucketRec* database) const { XrmDestroyDatabase(database); }
};

// Xlib's own report of a lost display takes one line or two, by the error number at hand.
// One line, as for every other failure; _Exit, since SDL_Quit at exit would talk to a server
// that is gone.
int displayLost(Display*) {
    std::fputs(PLAYER_PROGRAM_NAME ": the connection to the display was lost\n", stderr);
    std::_Exit(1);
}

bool onX11() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "x11") == 0;
}

}  // namespace

namespace x11 {

void watchTheConnection() {
    if (!onX11()) return;
    // A write to a server that has gone must fail and reach the handler, not kill the program
    // with SIGPIPE before it can say why.
    signal(SIGPIPE, SIG_IGN);
    XSetIOErrorHandler(displayLost);
}

std::optional<int> desktopDpi(SDL_Window* window) {
    const auto info = x11::windowInfo(window);
    if (!info) return std::nullopt;
    return xftDpi(XResourceManagerString(info->info.x11.display));
}

int xftDpi(const char* resources) {
    if (resources == nullptr) {
        return kStandardDpi;
    }
    XrmInitialize();
    const std::unique_ptr<_XrmHashBucketRec, XrmDestroy> database(XrmGetStringDatabase(resources));
    char* type = nullptr;
    XrmValue value{};
    if (!database || !XrmGetResource(database.get(), "Xft.dpi", "Xft.Dpi", &type, &value) ||
        value.addr == nullptr) {
        return kStandardDpi;
    }
    char* end = nullptr;
    const double dpi = std::strtod(value.addr, &end);
    // A resource file keeps the blanks after a value, as xrdb does.
    while (end != value.addr && std::isspace(static_cast<unsigned char>(*end))) ++end;
    if (end == value.addr || *end != 0 || !(dpi >= 1.0 && dpi <= kMostDpi)) {
        return kStandardDpi;
    }
    return static_cast<int>(std::lround(dpi));
}

std::optional<std::string> unfitScreen(SDL_Window* window) {
    const auto info = x11::windowInfo(window);
    if (!info) return std::nullopt;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(info->info.x11.display, info->info.x11.window, &attributes) == 0) {
        return std::nullopt;
    }
    const int visualClass = attributes.visual->c_class;
    const bool trueColor = visualClass == TrueColor || visualClass == DirectColor;
    if (attributes.depth >= 15 && trueColor) return std::nullopt;
    return "cannot draw on this screen: it has " + std::to_string(attributes.depth) +
           " bits a pixel" + (trueColor ? "" : " through a colour map") +
           ", and the player needs a TrueColor screen of 15 bits a pixel or more";
}

bool plainCopyFits(SDL_Window* window) {
    if (!onX11()) return false;
    // SDL's format of the window is that of the visual its X11 window is made with.
    const Uint32 format = SDL_GetWindowPixelFormat(window);
    return format != SDL_PIXELFORMAT_UNKNOWN && !SDL_ISPIXELFORMAT_INDEXED(format) &&
           !SDL_ISPIXELFORMAT_FOURCC(format) &&
           (SDL_BYTESPERPIXEL(format) == 2 || SDL_BYTESPERPIXEL(format) == 4);
}

// Xlib's, through SDL's driver of that name.
class X11Desktop final : public Desktop {
public:
    std::string_view driver() const override { return "x11"; }
    // A TrueColor visual, so that no colour map stands between the frames and the screen.
    void prepare() const override { setenv("SDL_VIDEO_X11_NODIRECTCOLOR", "1", 0); }
    void prepareLoneStart(ScopedEnvironment& forTheStart) const override {
        // Xlib's input method parses the locale's whole Compose file (some 5,700 lines) as SDL
        // opens it. No command key needs a compose sequence; a user's own XCOMPOSEFILE is kept.
        // Only in a start on X11 alone: under Wayland xkbcommon reads the variable too, and
        // says on standard error that it cannot read /dev/null.
        forTheStart.setUnlessSet("XCOMPOSEFILE", "/dev/null");
    }
    // A lost display ends the program with one line instead of Xlib's two.
    void started() const override { watchTheConnection(); }
    // The screen's Xft.dpi resource, as the server held it when SDL connected.
    std::optional<int> dpi(SDL_Window* window) const override { return desktopDpi(window); }
    // Too few bits, or a colour map.
    std::optional<std::string> unfitScreen(SDL_Window* window) const override {
        return x11::unfitScreen(window);
    }
    // SDL's X11 surface, for packed RGB of 16 or 32 bits a pixel.
    bool plainCopyFits(SDL_Window* window) const override { return x11::plainCopyFits(window); }
    std::unique_ptr<MapPicture> mapPicture(SDL_Window* window) const override {
        return x11::mapPicture(window);
    }
};

}  // namespace x11

const Desktop& x11Desktop() {
    static const x11::X11Desktop desktop;
    return desktop;
}
