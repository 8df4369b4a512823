#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/frame.hpp"
#include "engine/window_system.hpp"
#include "frames/frame_decoding.hpp"
#include "ui/scaled_blit.hpp"
#include "ui/screen_density.hpp"
#include "ui/sdl_surface.hpp"

struct SDL_Window;
class Desktop;
struct SDL_Surface;
union SDL_Event;
struct WindowDescription;

// Owners of SDL's handles, each released by its own function.
struct SdlQuit {
    void operator()(const char*) const;
};
// Held while SDL's video subsystem is up; letting go runs SDL_Quit, once.
using SdlVideo = std::unique_ptr<const char, SdlQuit>;
inline constexpr char kSdlStarted = 1;  // what an SdlVideo points at

struct SdlWindowDestroy {
    void operator()(SDL_Window* window) const;
};
using SdlWindow = std::unique_ptr<SDL_Window, SdlWindowDestroy>;

// The window system of the real program: one SDL window whose client area is the drawing area.
// Its passes return SDL's events as the form's.
class SdlWindowSystem final : public WindowSystem {
public:
    // Opens the window `description` describes, hidden, then starts decoding its frames (frame
    // 0 first, the rest on worker threads once frame 0 is on screen). Returns nullptr and sets
    // `error` when there is no display or SDL fails. `description` must outlive the window
    // system.
    static std::unique_ptr<SdlWindowSystem> create(const WindowDescription& description,
                                                   std::string& error);
    ~SdlWindowSystem() override;

    // Shows the window with frame 0 in it, waiting for frame 0's decoding; its showing comes back
    // from a pass as the window's activation. Throws FrameDecodeError when frame 0 cannot be
    // decoded.
    void show();

    std::vector<Event> waitEvents() override;
    std::vector<Event> pumpEvents() override;
    void present() override;
    void setFrame(const Frame* frame) override;
    void pause(std::uint64_t idleSteps) override;

    // The holders' frames: frame i once decoded, drawn straight from the decoder's memory.
    // Throws FrameDecodeError when a frame could not be decoded.
    const Frame* frame(std::size_t i) override;

private:
    SdlWindowSystem(SdlVideo video, SdlWindow window, std::unique_ptr<FrameDecoding> decoding,
                    const WindowDescription& description, const ScreenLayout& layout);
    // Notes what `event` tells the window itself, and appends the form's events it carries.
    void translate(const SDL_Event& event, std::vector<Event>& events);
    // Paints the drawing area's frame into the window surface, the background too where it
    // was lost; returns the surface, or nullptr when there is none to paint into now.
    SDL_Surface* paint();
    // Puts what paint() drew on screen.
    void putOnScreen();
    // Lays the window out anew at `dpi` and gives it that size: the desktop's density changed.
    void followDensity(int dpi);
    // Lays the window out for the pixels of a new window surface.
    void fitToSurface(const SDL_Surface& screen);
    // Let go of in the reverse order: the scratch picture and the frames' surfaces, then the
    // decoding, whose workers finish the frame in hand and are joined before the process ends
    // under them, then the window and last SDL itself.
    SdlVideo video_;
    SdlWindow window_;
    std::unique_ptr<FrameDecoding> decoding_;
    std::array<Frame, kFrameCount> frames_{};
    std::array<SdlSurface, kFrameCount> surfaces_{};  // views of the decoded pixels, once ready
    const Frame* frame_ = nullptr;                    // the drawing area's frame
    const Frame* painted_ = nullptr;                  // the frame on screen
    // The window surface last painted and its size: SDL may make a surface of another size
    // at the address it just freed.
    const SDL_Surface* screen_ = nullptr;
    int screenWidth_ = 0;
    int screenHeight_ = 0;
    bool exposed_ = true;
    bool focusTaken_ = false;
    const WindowDescription& description_;
    const Desktop& desktop_;  // the desktop SDL runs on
    int dpi_;                 // the desktop's density, pixels an inch
    int pixelsPerPoint_ = 1;  // the compositor's scale of the window under Wayland
    ScreenLayout layout_;     // the drawing area's place and scale, the frame's size, in pixels
    SdlSurface scratch_;      // a frame filtered to its size on screen, when that is no multiple
};
