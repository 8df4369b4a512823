#include <cmath>
#include <cstring>

#include <SDL.h>
#include <SDL_syswm.h>

#include "ui/desktop.hpp"
#include "ui/screen_density.hpp"
#include "ui/windows_desktop.hpp"

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace {

constexpr float kMostDpi = 30.0f * kStandardDpi;

bool onWindows() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "windows") == 0;
}

}  // namespace

namespace windows {

void followTheDensity() {
    // WM_DPICHANGED reaches the program only as one of SDL's window-manager events.
    if (onWindows()) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

std::optional<int> desktopDpi(SDL_Window* window) {
    if (!onWindows()) return std::nullopt;
    // Per-monitor aware, SDL reports the effective density of the window's monitor, the one the
    // desktop's scale sets (144 at 150 %).
    float dpi = 0;
    const int display = SDL_GetWindowDisplayIndex(window);
    if (display < 0 || SDL_GetDisplayDPI(display, nullptr, &dpi, nullptr) != 0 ||
        !(dpi >= 1.0f && dpi <= kMostDpi)) {
        return kStandardDpi;
    }
    return static_cast<int>(std::lround(dpi));
}

std::optional<int> densityChange(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr ||
        event.syswm.msg->subsystem != SDL_SYSWM_WINDOWS ||
        event.syswm.msg->msg.win.msg != WM_DPICHANGED) {
        return std::nullopt;
    }
    // The new density is in both words of wParam, the same for x and y.
    const int dpi = HIWORD(event.syswm.msg->msg.win.wParam);
    if (dpi < 1 || dpi > kMostDpi) return std::nullopt;
    return dpi;
}

bool plainCopyFits(SDL_Window*) {
    // SDL draws a window of its Windows driver from a GDI bitmap of 32 bits a pixel.
    return onWindows();
}

// Windows' own, through SDL's driver of that name.
class WindowsDesktop final : public Desktop {
public:
    std::string_view driver() const override { return "windows"; }
    void prepare() const override {
        // The manifest declares per-monitor awareness (v2), so that Windows neither stretches
        // the window's bitmap nor hides the monitor's density; SDL asks for it as well, for a
        // build of the program that runs without its manifest.
        SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    }
    // The window's change of density is to come back from a pass.
    void started() const override { followTheDensity(); }
    // The density of the monitor the window is on (96 at a scale of 100 %).
    std::optional<int> dpi(SDL_Window* window) const override { return desktopDpi(window); }
    // A GDI bitmap of 32 bits a pixel.
    bool plainCopyFits(SDL_Window* window) const override { return windows::plainCopyFits(window); }
    std::optional<int> densityChange(const SDL_Event& event) const override {
        return windows::densityChange(event);
    }
};

}  // namespace windows

const Desktop& windowsDesktop() {
    static const windows::WindowsDesktop desktop;
    return desktop;
}
