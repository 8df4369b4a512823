// The Windows desktop's message that the window's density changed, as SDL hands it on.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <optional>

#include "ui/windows_desktop.hpp"

namespace {

// The event stores only a pointer to `message`, so the caller owns that storage and must keep it
// alive for as long as the event is read.
SDL_Event windowsMessage(SDL_SysWMmsg& message, UINT msg, WPARAM wParam) {
    message = SDL_SysWMmsg{};
    SDL_VERSION(&message.version);
    message.subsystem = SDL_SYSWM_WINDOWS;
    message.msg.win.msg = msg;
    message.msg.win.wParam = wParam;
    SDL_Event event{};
    event.type = SDL_SYSWMEVENT;
    event.syswm.msg = &message;
    return event;
}

TEST(WindowsDesktop, TheNewDensityOfADensityChangeAndNothingElse) {
    constexpr UINT kDpiChanged = 0x02E0;  // WM_DPICHANGED
    const struct {
        // MAKEWPARAM packs the horizontal density into the low word and the vertical into the high
        // word. The cases fix the accepted range's edges: 2880 passes, while 0 and 2881 give no
        // value.
        UINT msg;
        WPARAM wParam;
        std::optional<int> dpi;
    } cases[] = {
        {kDpiChanged, MAKEWPARAM(144, 144), 144},
        {kDpiChanged, MAKEWPARAM(96, 96), 96},
        {kDpiChanged, MAKEWPARAM(192, 192), 192},
        {kDpiChanged, MAKEWPARAM(2880, 2880), 2880},
        {kDpiChanged, MAKEWPARAM(0, 0), std::nullopt},
        {kDpiChanged, MAKEWPARAM(2881, 2881), std::nullopt},
        {WM_SIZE, MAKEWPARAM(144, 144), std::nullopt},
        {WM_SETTINGCHANGE, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SDL_SysWMmsg message;
        EXPECT_EQ(windows::densityChange(windowsMessage(message, c.msg, c.wParam)), c.dpi)
            << "message " << c.msg << ", wParam " << c.wParam;
    }
    SDL_SysWMmsg message;
    // The payload stays that of a valid change to 144 and the event type alone differs, so the
    // type has to be checked before the message.
    SDL_Event other = windowsMessage(message, kDpiChanged, MAKEWPARAM(144, 144));
    other.type = SDL_WINDOWEVENT;
    EXPECT_EQ(windows::densityChange(other), std::nullopt);
    // A system event that was given no message must yield no value.
    SDL_Event empty{};
    empty.type = SDL_SYSWMEVENT;
    EXPECT_EQ(windows::densityChange(empty), std::nullopt);
}

}  // namespace
