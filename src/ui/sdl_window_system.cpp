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

#include "description/printable.hpp"
#include "description/stream_layout.hpp"
#include "description/window_description.hpp"
#include "frames/large_page_block.hpp"
#include "ui/desktop.hpp"
#include "ui/display_failure.hpp"
#include "ui/environment.hpp"
#include "ui/idle_sleep.hpp"
#include "ui/scaled_blit.hpp"
#include "ui/scoped_environment.hpp"
#include "ui/sdl_events.hpp"
#include "ui/window_icon.hpp"

namespace {

// The light grey of an empty drawing area, seen in the strips beside the frame.
constexpr Uint8 kBackground = 0xF0;

// SDL's reason for the call that just failed, or `otherwise` when it gave none. SDL's words
// carry what drivers and servers said, line ends and all: shown printable, they stay one line.
std::string sdlReason(const char* otherwise) {
    const char* said = SDL_GetError();
    return said != nullptr && *said != 0 ? printable(said) : otherwise;
}

// Why no window surface could be had, after SDL_GetWindowSurface failed.
std::string cannotDraw(SDL_Window* window, const std::string& asked) {
    const std::string reason = sdlReason("SDL gave no reason");
    if (auto unfit = x11::unfitScreen(window)) {
        return *unfit;
    }
    return "cannot draw in a window of " + asked + ": " + reason;
}

// Keeps out of SDL's start what it would make ready for what the player never uses; each
// costs the start milliseconds. The environment is the user's again once SDL has started.
void leaveOutOfSdlStart(ScopedEnvironment& environment, bool x11Alone) {
    // Xlib's input method parses the locale's whole Compose file (some 5,700 lines) as SDL opens
    // it. No command key needs a compose sequence; a user's own XCOMPOSEFILE is kept. Only in a
    // start on X11 alone: under Wayland xkbcommon reads the variable too, and says on standard
    // error that it cannot read /dev/null.
    if (x11Alone) environment.setUnlessSet("XCOMPOSEFILE", "/dev/null");
    // SDL connects to the session and system buses to ask the desktop to hold off the screen
    // saver and to find an input method over D-Bus; the player types no text that needs one.
    environment.set("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    environment.set("DBUS_SYSTEM_BUS_ADDRESS", "disabled:");
}

// The environment's value of `name`, nullopt when it is not set.
std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

// The density the window's desktop asks for, pixels an inch: X11's Xft.dpi, the density of the
// Windows monitor it is on, else the standard.
int desktopDpi(SDL_Window* window) {
    for (const auto& dpi : {x11::desktopDpi(window), windows::desktopDpi(window)}) {
        if (dpi) return *dpi;
    }
    return kStandardDpi;
}

}  // namespace

std::unique_ptr<SdlWindowSystem> SdlWindowSystem::create(const WindowDescription& description,
                                                         std::string& error) {
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    x11::prepare();
    windows::prepare();
    // The window class (the app id under Wayland) names the desktop entry, so that a task bar
    // groups the window with its launcher and shows its icon.
    setEnvironmentDefault("SDL_VIDEO_X11_WMCLASS", PLAYER_APP_ID);
    if (const char* named = std::getenv("SDL_VIDEODRIVER"); named != nullptr && *named == 0) {
        // Empty, SDL would try every driver it has, down to one that shows nothing.
        unsetEnvironment("SDL_VIDEODRIVER");
    }
    DisplayFacts facts;
    facts.display = variable("DISPLAY");
    facts.waylandDisplay = variable("WAYLAND_DISPLAY");
    facts.runtimeDir = variable("XDG_RUNTIME_DIR");
    facts.videoDriver = variable("SDL_VIDEODRIVER");
    facts.playerHasWayland = !wayland::driver().empty();
    // SDL_VIDEODRIVER in the environment wins. Else only a desktop will do: without one SDL
    // would settle for its offscreen driver and run on with no window anyone can see. Wayland
    // beside X11 needs its runtime folder; without it, asking only prints a complaint.
    if (facts.videoDriver) {
        facts.driversAsked = *facts.videoDriver;
    } else {
        std::string& drivers = facts.driversAsked;
        drivers = x11::driver();
        if (drivers.empty() || runtimeFolder(facts.runtimeDir)) {
            drivers += (drivers.empty() ? "" : ",") + std::string(wayland::driver());
        }
        if (!windows::driver().empty()) {
            drivers += (drivers.empty() ? "" : ",") + std::string(windows::driver());
        }
    }
    bool started = false;
    for (const std::string& drivers : sdlStarts(facts)) {
        ScopedEnvironment forTheStart;
        leaveOutOfSdlStart(forTheStart, SDL_strcasecmp(drivers.c_str(), "x11") == 0);
        // Over SDL_VIDEODRIVER, which this list is taken from.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
        SDL_ClearError();
        started = SDL_Init(SDL_INIT_VIDEO) == 0;
        if (started) break;
        facts.sdlError = SDL_GetError();  // first, before any other call of SDL's
        // SDL's words when no driver of the list could even connect: the next list may.
        if (facts.sdlError != drivers + " not available") {
            facts.driverConnected = true;
            break;
        }
    }
    if (!started) {
        if (const auto socket = waylandSocket(facts.waylandDisplay, facts.runtimeDir)) {
            std::error_code ignored;
            facts.waylandSocketThere = std::filesystem::exists(*socket, ignored);
        }
        for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
            facts.drivers.emplace_back(SDL_GetVideoDriver(i));
        }
        error = displayFailure(facts);
        return nullptr;
    }
    SdlVideo video(&kSdlStarted);  // SDL_Quit from here on, whichever way this returns
    x11::watchTheConnection();
    windows::followTheDensity();
    // Nothing dropped on the window is taken; SDL would hold each file name until handed out.
    SDL_EventState(SDL_DROPFILE, SDL_DISABLE);
    SDL_EventState(SDL_DROPTEXT, SDL_DISABLE);
    // Made hidden at its size at 96 pixels an inch, and sized anew for the desktop's density
    // before it is first shown: on X the density comes from the server SDL has connected to. A
    // Wayland compositor gives a high-density window a surface of more pixels than its size in
    // points.
    SDL_ClearError();
    SdlWindow window(SDL_CreateWindow(description.caption.c_str(), SDL_WINDOWPOS_UNDEFINED,
                                      SDL_WINDOWPOS_UNDEFINED,
                                      unitsToPixels(description.clientWidth, kStandardDpi),
                                      unitsToPixels(description.clientHeight, kStandardDpi),
                                      SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI));
    const ScreenLayout layout =
        layOut(description, window ? desktopDpi(window.get()) : kStandardDpi);
    const auto asked = [&layout] {
        return std::to_string(layout.clientWidth) + " x " + std::to_string(layout.clientHeight) +
               " pixels on the " + SDL_GetCurrentVideoDriver() + " display";
    };
    if (!window) {
        error = "cannot open a window of " + asked() + ": " + sdlReason("SDL gave no reason");
        return nullptr;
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
    // SDL settles how it backs window surfaces once, at the first one it makes, so the choice
    // comes before. A plain copy into the window's own memory where SDL has one for this
    // screen: no GL context, with its threads and memory, for pictures the processor draws,
    // and scales where the desktop asks, itself.
    // Elsewhere (Wayland, screens of 30 bits) the surface is a texture of SDL's renderer.
    const bool plainCopy = x11::plainCopyFits(window.get()) || windows::plainCopyFits(window.get());
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, plainCopy ? "0" : "1");
    SDL_ClearError();
    SDL_Surface* const screen = SDL_GetWindowSurface(window.get());
    if (screen == nullptr) {
        error = cannotDraw(window.get(), asked());
        return nullptr;
    }
    // Fresh shared memory, first touched by the first paint.
    prefaultForWriting(screen->pixels, static_cast<std::size_t>(screen->pitch) * screen->h);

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
    if (!surfaces_[i]) {
        // A view of the decoder's memory, not a copy; if the screen has another layout, SDL
        // converts while it copies.
        SDL_ClearError();
        surfaces_[i].reset(SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<std::uint8_t*>(decoding_->pixels(i)), kFramePixelsWide, kFramePixelsHigh, 32,
            kFramePitch, SDL_PIXELFORMAT_RGB888));
        if (!surfaces_[i]) {
            throw std::runtime_error("cannot prepare frame " + std::to_string(i) + ": " +
                                     sdlReason("SDL gave no reason"));
        }
    }
    return &frames_[i];
}

void SdlWindowSystem::show() {
    // The window comes with frame 0 already in it: painted, strips and all, while the window is
    // hidden, then shown and presented at once. Until the loading shows it, frame 0 is the
    // drawing area's frame.
    x11::MapPicture onMap(window_.get());  // made ready while frame 0 decodes
    frame_ = frame(0);
    SDL_Surface* const screen = paint();
    if (screen != nullptr) onMap.paintOnMap(*screen);
    SDL_ShowWindow(window_.get());
    wayland::askForOneSize(window_.get());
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
    if (const auto dpi = windows::densityChange(event)) {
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
    pixelsPerPoint_ = wayland::pixelsPerPoint(window_.get(), screen);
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
