#include "ui/sdl_window_system.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include <SDL.h>

#include "description/stream_layout.hpp"
#include "description/window_description.hpp"
#include "frames/large_page_block.hpp"
#include "ui/desktop.hpp"
#include "ui/display_failure.hpp"
#include "ui/environment.hpp"
#include "ui/idle_sleep.hpp"
#include "ui/scaled_blit.hpp"
#include "ui/sdl_events.hpp"
#include "ui/sdl_start.hpp"
#include "ui/window_icon.hpp"

namespace {

// The light grey of an empty drawing area, seen in the strips beside the frame.
constexpr Uint8 kBackground = 0xF0;

// The window the player asks for, as its failures name it.
std::string windowAsked(const ScreenLayout& layout) {
    return std::to_string(layout.clientWidth) + " x " + std::to_string(layout.clientHeight) +
           " pixels on the " + SDL_GetCurrentVideoDriver() + " display";
}

// Why no window surface could be had, after SDL_GetWindowSurface failed.
std::string cannotDraw(SDL_Window* window, const std::string& asked) {
    const std::string reason = sdlReason();
    if (auto unfit = runningDesktop().unfitScreen(window)) return *unfit;
    return "cannot draw in a window of " + asked + ": " + reason;
}

// Opens the window hidden at its size at 96 pixels an inch, and sizes it anew for the desktop's
// density before it is first shown: on X the density comes from the server SDL has connected
// to. A Wayland compositor gives a high-density window a surface of more pixels than its size in
// points. Null, with `error`, when SDL cannot.
SdlWindow openWindow(const WindowDescription& description, ScreenLayout& layout,
                     std::string& error) {
    SDL_ClearError();
    SdlWindow window(SDL_CreateWindow(description.caption.c_str(), SDL_WINDOWPOS_UNDEFINED,
                                      SDL_WINDOWPOS_UNDEFINED,
                                      unitsToPixels(description.clientWidth, kStandardDpi),
                                      unitsToPixels(description.clientHeight, kStandardDpi),
                                      SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI));
    const int dpi =
        window ? runningDesktop().dpi(window.get()).value_or(kStandardDpi) : kStandardDpi;
    layout = layOut(description, dpi);
    if (!window) {
        error = "cannot open a window of " + windowAsked(layout) + ": " + sdlReason();
        return window;
    }
    if (!layout.unscaled()) {
        SDL_SetWindowSize(window.get(), layout.clientWidth, layout.clientHeight);
        // Placed anew for its new size, as it was for the first one.
        SDL_SetWindowPosition(window.get(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    const WindowIcon icon = windowIcon();
    if (const SdlSurface picture{SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<std::uint8_t*>(icon.rgba.data()), icon.size, icon.size, 32, icon.size * 4,
            SDL_PIXELFORMAT_RGBA32)}) {
        SDL_SetWindowIcon(window.get(), picture.get());  // SDL keeps a copy
    }
    return window;
}

// Chooses how SDL backs the window's surface and has it made; false, with `error`, when there
// is none. SDL settles that once, at the first surface it makes, so the choice comes before. A
// plain copy into the window's own memory where the desktop has one for this screen: no GL
// context, with its threads and memory, for pictures the processor draws, and scales where the
// desktop asks, itself. Elsewhere (Wayland, screens of 30 bits) the surface is a texture of
// SDL's renderer.
bool readySurface(SDL_Window* window, const ScreenLayout& layout, std::string& error) {
    const bool plainCopy = runningDesktop().plainCopyFits(window);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, plainCopy ? "0" : "1");
    SDL_ClearError();
    SDL_Surface* const screen = SDL_GetWindowSurface(window);
    if (screen == nullptr) {
        error = cannotDraw(window, windowAsked(layout));
        return false;
    }
    // Fresh shared memory, first touched by the first paint.
    prefaultForWriting(screen->pixels, static_cast<std::size_t>(screen->pitch) * screen->h);
    return true;
}

}  // namespace

std::unique_ptr<SdlWindowSystem> SdlWindowSystem::create(const WindowDescription& description,
                                                         std::string& error) {
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    for (const Desktop* desktop : desktops()) desktop->prepare();
    // The window class (the app id under Wayland) names the desktop entry, so that a task bar
    // groups the window with its launcher and shows its icon.
    setEnvironmentDefault("SDL_VIDEO_X11_WMCLASS", PLAYER_APP_ID);
    if (const char* named = std::getenv("SDL_VIDEODRIVER"); named != nullptr && *named == 0) {
        // Empty, SDL would try every driver it has, down to one that shows nothing.
        unsetEnvironment("SDL_VIDEODRIVER");
    }
    if (!startSdlOnADesktop(error)) return nullptr;
    SdlVideo video(&kSdlStarted);  // SDL_Quit from here on, whichever way this returns
    runningDesktop().started();
    // Nothing dropped on the window is taken; SDL would hold each file name until handed out.
    SDL_EventState(SDL_DROPFILE, SDL_DISABLE);
    SDL_EventState(SDL_DROPTEXT, SDL_DISABLE);
    ScreenLayout layout;
    SdlWindow window = openWindow(description, layout, error);
    if (!window || !readySurface(window.get(), layout, error)) return nullptr;
    // Frame 0 decodes while the window is readied for showing; the others once it is on screen.
    // Not earlier: a thread filling fresh memory while SDL starts slows SDL's start by more than
    // frame 0 takes to decode. Surfaces of SDL_PIXELFORMAT_RGB888 are 32-bit numbers
    // 0x00RRGGBB, which is the layout of an X TrueColor screen of depth 24: drawing one is then
    // a plain copy.
    auto decoding = std::make_unique<FrameDecoding>(
        description.frames, SDL_BYTEORDER == SDL_LIL_ENDIAN ? PixelLayout::Bgrx : PixelLayout::Xrgb,
        decodingWorkers());
    return std::unique_ptr<SdlWindowSystem>(new SdlWindowSystem(
        std::move(video), std::move(window), std::move(decoding), description, layout));
}

void SdlQuit::operator()(const char*) const { SDL_Quit(); }
void SdlWindowDestroy::operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }

SdlWindowSystem::SdlWindowSystem(SdlVideo video, SdlWindow window,
                                 std::unique_ptr<FrameDecoding> decoding,
                                 const WindowDescription& description, const ScreenLayout& layout)
    : video_(std::move(video)),
      window_(std::move(window)),
      decoding_(std::move(decoding)),
      description_(description),
      desktop_(runningDesktop()),
      dpi_(layout.dpi),
      layout_(layout) {
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        frames_[i].index = static_cast<int>(i);
    }
    useExactTimers();
}

SdlWindowSystem::~SdlWindowSystem() = default;

const Frame* SdlWindowSystem::frame(std::size_t i) {
    if (i >= frames_.size()) {
        throw std::out_of_range("no frame " + std::to_string(i) + " to prepare");
    }
    if (!surfaces_[i]) surfaces_[i] = frameSurface(decoding_->pixels(i), i, SDL_PIXELFORMAT_RGB888);
    return &frames_[i];
}

void SdlWindowSystem::show() {
    // The window comes with frame 0 already in it: painted, strips and all, while the window is
    // hidden, then shown and presented at once. Until the loading shows it, frame 0 is the
    // drawing area's frame.
    const auto onMap = desktop_.mapPicture(window_.get());  // readied as frame 0 decodes
    frame_ = frame(0);
    SDL_Surface* const screen = paint();
    if (screen != nullptr && onMap) onMap->paintOnMap(*screen);
    SDL_ShowWindow(window_.get());
    desktop_.shown(window_.get());
    if (screen != nullptr) putOnScreen();
}

std::vector<Event> SdlWindowSystem::waitEvents() {
    std::vector<Event> events;
    SDL_Event event;
    if (SDL_WaitEvent(&event) != 0) {
        translate(event, events);
    }
    std::vector<Event> rest = pumpEvents();
    events.insert(events.end(), rest.begin(), rest.end());
    return events;
}

std::vector<Event> SdlWindowSystem::pumpEvents() {
    std::vector<Event> events;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        translate(event, events);
    }
    return events;
}

void SdlWindowSystem::translate(const SDL_Event& event, std::vector<Event>& events) {
    if (event.type == SDL_WINDOWEVENT) {
        switch (event.window.event) {
            case SDL_WINDOWEVENT_EXPOSED:
                exposed_ = true;
                break;
            case SDL_WINDOWEVENT_SHOWN:
                // The window is shown with its picture presented; should it come back later
                // with its contents lost, the server says so by an exposure.
                exposed_ = exposed_ || painted_ == nullptr;
                if (!focusTaken_) {
                    // The drawing area takes the keyboard focus when the window is shown.
                    focusTaken_ = true;
                    SDL_RaiseWindow(window_.get());
                    SDL_SetWindowInputFocus(window_.get());
                }
                break;
            default:
                break;
        }
    }
    if (const auto dpi = desktop_.densityChange(event)) {
        followDensity(*dpi);
    }
    translateEvent(event, PointerMapping{layout_.scale, pixelsPerPoint_}, events);
}

void SdlWindowSystem::present() {
    if (!exposed_ && painted_ == frame_) {
        return;
    }
    if (paint() != nullptr) {
        putOnScreen();
    }
}

SDL_Surface* SdlWindowSystem::paint() {
    SDL_Surface* screen = SDL_GetWindowSurface(window_.get());
    if (screen == nullptr) {
        return nullptr;  // nothing to paint into now; the next expose brings it back
    }
    if (screen != screen_ || screen->w != screenWidth_ || screen->h != screenHeight_) {
        // SDL makes the window surface anew when the window's size changes, as a compositor's
        // first placing of the window may do, or when a Wayland compositor gives it another
        // scale; a new one holds nothing yet.
        screen_ = screen;
        screenWidth_ = screen->w;
        screenHeight_ = screen->h;
        exposed_ = true;
        fitToSurface(*screen);
    }
    // Every frame has the same size and place, so the background beside it only
    // needs painting when the window's contents were lost or no frame covers it; and where a
    // frame comes, only the strips it leaves.
    const Uint32 background = SDL_MapRGB(screen->format, kBackground, kBackground, kBackground);
    if (frame_ == nullptr) {
        SDL_FillRect(screen, nullptr, background);
    } else if (exposed_) {
        const int frameRight = layout_.frameLeft + layout_.frameWidth;
        const int frameBottom = layout_.frameTop + layout_.frameHeight;
        const SDL_Rect strips[] = {
            {0, 0, screen->w, layout_.frameTop},                                          // above
            {0, layout_.frameTop, layout_.frameLeft, layout_.frameHeight},                // left
            {frameRight, layout_.frameTop, screen->w - frameRight, layout_.frameHeight},  // right
            {0, frameBottom, screen->w, screen->h - frameBottom},                         // below
        };
        for (const SDL_Rect& strip : strips) {
            if (strip.w > 0 && strip.h > 0) SDL_FillRect(screen, &strip, background);
        }
    }
    bool drawn = true;
    if (frame_ != nullptr) {
        const SdlSurface& surface = surfaces_[static_cast<std::size_t>(frame_ - frames_.data())];
        drawn = blitFrame(*surface, *screen, layout_, scratch_);
    }
    exposed_ = !drawn;  // a frame SDL could not draw is tried again in the next pass
    return screen;
}

void SdlWindowSystem::putOnScreen() {
    SDL_UpdateWindowSurface(window_.get());
    if (painted_ == nullptr && frame_ != nullptr) {
        // Frame 0 is on screen: now the others may take the processors. Once only, not on
        // every repaint of the loop.
        decoding_->startWorkers();
    }
    painted_ = frame_;
}

void SdlWindowSystem::followDensity(int dpi) {
    if (dpi == dpi_) return;
    // Sized anew by the same rule as at the start; the next pass repaints it at the new scale.
    dpi_ = dpi;
    layout_ = layOut(description_, dpi_ * pixelsPerPoint_);
    SDL_SetWindowSize(window_.get(), layout_.clientWidth, layout_.clientHeight);
    exposed_ = true;
}

void SdlWindowSystem::fitToSurface(const SDL_Surface& screen) {
    pixelsPerPoint_ = desktop_.pixelsPerPoint(window_.get(), screen);
    layout_ = layOut(description_, dpi_ * pixelsPerPoint_);
}

void SdlWindowSystem::setFrame(const Frame* frame) {
    // Only a handle this window system gave out names a prepared frame to draw.
    const std::less<const Frame*> before;
    const bool given =
        frame == nullptr ||
        (!before(frame, frames_.data()) && before(frame, frames_.data() + frames_.size()) &&
         surfaces_[static_cast<std::size_t>(frame - frames_.data())]);
    if (!given) throw std::invalid_argument("a frame handle this window system did not give out");
    frame_ = frame;
    if (painted_ == nullptr && frame_ != nullptr) {
        // A first frame that showing the window could not paint goes on screen at once: the
        // loading that follows waits for each further frame before its pass.
        present();
    }
}

void SdlWindowSystem::pause(std::uint64_t idleSteps) { sleepIdleSteps(idleSteps); }
