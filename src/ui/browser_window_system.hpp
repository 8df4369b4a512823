#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/frame.hpp"
#include "engine/window_system.hpp"
#include "frames/frame_decoding.hpp"
#include "ui/screen_density.hpp"
#include "ui/sdl_surface.hpp"

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;
struct WindowDescription;

// The window system of the player in a web page: SDL's Emscripten driver, whose window is the
// page's canvas (Module.canvas) and whose keys come from the whole page. The canvas takes the
// drawing area's size in CSS pixels, 643 x 484 (a narrower page scales it down, its shape kept),
// and a backing store of as many pixels as the page's density gives it, laid out as a desktop of
// that density lays out the window. Its passes return SDL's events as the form's. Nothing here
// waits: the frames are decoded on the page's one thread, each when the loading asks for it.
class BrowserWindowSystem final : public WindowSystem {
public:
    // Makes the canvas the window `description` describes and decodes frame 0. Returns nullptr
    // and sets `error` when SDL cannot draw there. `description` must outlive the window system.
    // Throws FrameDecodeError when frame 0 cannot be decoded.
    static std::unique_ptr<BrowserWindowSystem> create(const WindowDescription& description,
                                                       std::string& error);
    ~BrowserWindowSystem() override;

    // Puts frame 0 on the canvas; its showing comes back from a pass as the window's activation.
    void show();

    // Stops taking the page's input, leaving the canvas as it is: the last frame stays in the
    // page after the end.
    void stopListening();

    // No pass waits in a page: as pumpEvents.
    std::vector<Event> waitEvents() override { return pumpEvents(); }
    std::vector<Event> pumpEvents() override;
    void present() override;
    void setFrame(const Frame* frame) override;
    // A page may not be blocked: the callback driver turns pauses into deadlines and never
    // calls this, which only returns.
    void pause(std::uint64_t idleSteps) override;

    // Frame i, decoded now when it is not yet. Throws FrameDecodeError when it cannot be.
    const Frame* frame(std::size_t i) override;

private:
    BrowserWindowSystem(std::unique_ptr<FrameDecoding> decoding, SDL_Window* window,
                        const WindowDescription& description, const ScreenLayout& layout,
                        unsigned pixelFormat);
    // Lays the canvas out anew when the page's density changed (a zoom, another screen).
    void followDensity();
    // Whether `event` is the release of a finger that dragged, which is no click; notes where
    // a finger went down and how far it moved.
    bool dragOfAFinger(const SDL_Event& event);
    // Paints the drawing area's frame, with the background where it was lost, and puts it on
    // the canvas; false when SDL could not.
    bool paint();

    std::unique_ptr<FrameDecoding> decoding_;
    SDL_Window* window_;  // SDL's one window, the canvas; SDL_Quit would empty the canvas
    const WindowDescription& description_;
    ScreenLayout layout_;
    unsigned pixelFormat_;  // SDL's format of the window surface, which the frames are decoded to
    std::array<Frame, kFrameCount> frames_{};
    std::array<SdlSurface, kFrameCount> surfaces_{};
    SdlSurface scratch_;
    const Frame* frame_ = nullptr;
    const Frame* painted_ = nullptr;
    bool exposed_ = true;
    bool fingerDown_ = false;     // a finger, as SDL's pointer, is on the canvas
    bool fingerDragged_ = false;  // it went beyond a tap's reach since it came down
    int fingerX_ = 0;             // where it came down, in the canvas's pixels
    int fingerY_ = 0;
};

// The density of a page whose devicePixelRatio is `ratio`, in pixels an inch, to the nearest
// whole one: 96 at 1, 144 at 1.5; 96 for a ratio that gives less than 1, and at most 2880.
int pageDpi(double ratio);
