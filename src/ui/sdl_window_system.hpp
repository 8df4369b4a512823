#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/main_form.hpp"
#include "engine/window_system.hpp"
#include "ui/coordinate_scale.hpp"

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;
struct WindowDescription;

// The window system of the real program: one SDL window whose client area is
// the drawing area. Translates SDL events into the form's handlers.
class SdlWindowSystem final : public WindowSystem {
public:
    // Opens the window described by `description`, with the frames ready to
    // draw. Returns nullptr and sets `error` when there is no display or SDL fails.
    static std::unique_ptr<SdlWindowSystem> create(const WindowDescription& description,
                                                   const std::array<Picture, kFrameCount>& frames,
                                                   std::string& error);
    ~SdlWindowSystem() override;

    // Shows the window and dispatches events until the program ends; the window's
    // first showing is its activation and runs form.Form_Activate(), which never comes back.
    [[noreturn]] void run(MainForm& form);

    void pumpEvents(MainForm& form) override;
    void setPicture(const Picture* picture) override;
    [[noreturn]] void endProgram() override;
    void pause(std::uint64_t idleSteps) override;

private:
    SdlWindowSystem() = default;
    void dispatch(MainForm& form, const SDL_Event& event);
    void repaintIfNeeded();

    SDL_Window* window_ = nullptr;
    std::array<SDL_Surface*, kFrameCount> surfaces_{};
    const Picture* frameBase_ = nullptr;   // frames[0]; a picture's surface is at its offset
    const Picture* picture_ = nullptr;     // the drawing area's picture
    const Picture* painted_ = nullptr;     // the picture on screen
    bool exposed_ = true;
    bool focusTaken_ = false;
    CoordinateScale scale_;                // the drawing area's place and scale
};
