#include "ui/browser_window_system.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <utility>

#include <SDL.h>
#include <emscripten/em_js.h>
#include <emscripten/html5.h>

#include "description/window_description.hpp"
#include "ui/scaled_blit.hpp"
#include "ui/sdl_events.hpp"

namespace {

// The light grey of an empty drawing area, seen in the strips beside the frame.
constexpr Uint8 kBackground = 0xF0;

// How far a finger may move, in 1/1440 inch, and still tap: 10 pixels at the standard density.
constexpr int kTapReach = 10 * kUnitsPerPixel;

// The canvas's size in the page, in CSS pixels, its shape kept when the page is narrower.
EM_JS(void, sizeTheCanvas, (int width, int height), {
    const style = Module["canvas"].style;
    style.width = width + "px";
    style.aspectRatio = width + " / " + height;
});

// The page's script learns the caption, to write it above the picture.
EM_JS(void, tellThePageTheCaption, (const char* caption), {
    if (Module["onCaption"]) Module["onCaption"](UTF8ToString(caption));
});

// The pixel layout whose bytes make pixels of SDL's `format`: the frames are decoded to it, and
// drawing one is then a plain copy. Other formats take BGR888's, which SDL converts as it draws.
struct FormatLayout {
    Uint32 format;
    PixelLayout layout;
};
constexpr FormatLayout kFormatLayouts[] = {
    {SDL_PIXELFORMAT_BGR888, PixelLayout::Rgbx},
    {SDL_PIXELFORMAT_RGB888, PixelLayout::Bgrx},
    {SDL_PIXELFORMAT_RGBX8888, PixelLayout::Xbgr},
    {SDL_PIXELFORMAT_BGRX8888, PixelLayout::Xrgb},
};

}  // namespace

int pageDpi(double ratio) {
    constexpr int kDensest = 30 * kStandardDpi;
    const double dpi = std::round(ratio * kStandardDpi);
    if (!(dpi >= 1)) return kStandardDpi;
    return dpi < kDensest ? static_cast<int>(dpi) : kDensest;
}

std::unique_ptr<BrowserWindowSystem> BrowserWindowSystem::create(
    const WindowDescription& description, std::string& error) {
    SDL_ClearError();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = "cannot start SDL in the page: " + sdlReason();
        return nullptr;
    }
    sizeTheCanvas(unitsToPixels(description.clientWidth, kStandardDpi),
                  unitsToPixels(description.clientHeight, kStandardDpi));
    // The density is the program's to follow, as on a dense desktop: SDL's own high-density
    // canvas would draw a window of the standard size into a quarter of it.
    const ScreenLayout layout = layOut(description, pageDpi(emscripten_get_device_pixel_ratio()));
    SDL_Window* const window =
        SDL_CreateWindow(description.caption.c_str(), 0, 0, layout.clientWidth, layout.clientHeight,
                         SDL_WINDOW_HIDDEN);
    if (window == nullptr) {
        error = "cannot make the canvas a window of " + std::to_string(layout.clientWidth) + " x " +
                std::to_string(layout.clientHeight) + " pixels: " + sdlReason();
        return nullptr;
    }
    const SDL_Surface* const screen = SDL_GetWindowSurface(window);
    if (screen == nullptr) {
        error = "cannot draw on the canvas: " + sdlReason();
        return nullptr;
    }
    Uint32 format = SDL_PIXELFORMAT_BGR888;
    PixelLayout pixels = PixelLayout::Rgbx;
    for (const FormatLayout& known : kFormatLayouts) {
        if (screen->format->format == known.format) {
            format = known.format;
            pixels = known.layout;
        }
    }
    tellThePageTheCaption(description.caption.c_str());
    // One worker: the page has one thread, which decodes frame 0 now and each other frame when
    // the loading asks for it.
    auto decoding = std::make_unique<FrameDecoding>(description.frames, pixels, 1);
    return std::unique_ptr<BrowserWindowSystem>(
        new BrowserWindowSystem(std::move(decoding), window, description, layout, format));
}

BrowserWindowSystem::BrowserWindowSystem(std::unique_ptr<FrameDecoding> decoding,
                                         SDL_Window* window, const WindowDescription& description,
                                         const ScreenLayout& layout, unsigned pixelFormat)
    : decoding_(std::move(decoding)),
      window_(window),
      description_(description),
      layout_(layout),
      pixelFormat_(pixelFormat) {
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        frames_[i].index = static_cast<int>(i);
    }
}

BrowserWindowSystem::~BrowserWindowSystem() = default;

void BrowserWindowSystem::show() {
    frame_ = frame(0);
    paint();
    SDL_ShowWindow(window_);
}

void BrowserWindowSystem::stopListening() { emscripten_html5_remove_all_event_listeners(); }

const Frame* BrowserWindowSystem::frame(std::size_t i) {
    if (i >= frames_.size()) {
        throw std::out_of_range("no frame " + std::to_string(i) + " to prepare");
    }
    if (!surfaces_[i]) surfaces_[i] = frameSurface(decoding_->pixels(i), i, pixelFormat_);
    return &frames_[i];
}

std::vector<Event> BrowserWindowSystem::pumpEvents() {
    followDensity();
    std::vector<Event> events;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (dragOfAFinger(event)) continue;
        // SDL gives the pointer in the canvas's pixels, whatever its size in the page.
        translateEvent(event, PointerMapping{layout_.scale, 1}, events);
    }
    return events;
}

bool BrowserWindowSystem::dragOfAFinger(const SDL_Event& event) {
    // SDL makes a finger the pointer: its touch a press, its moves motion, its lifting a
    // release. A finger that went beyond a tap's reach while down dragged the pointer, and its
    // lifting is no click; a mouse's press, moves and release stay a click, as on a desktop.
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.which == SDL_TOUCH_MOUSEID) {
                fingerDown_ = true;
                fingerDragged_ = false;
                fingerX_ = event.button.x;
                fingerY_ = event.button.y;
            }
            return false;
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID && fingerDown_) {
                const int reach = unitsToPixels(kTapReach, layout_.dpi);
                fingerDragged_ = fingerDragged_ || std::abs(event.motion.x - fingerX_) > reach ||
                                 std::abs(event.motion.y - fingerY_) > reach;
            }
            return false;
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID) {
                const bool dragged = fingerDown_ && fingerDragged_;
                fingerDown_ = false;
                return dragged;
            }
            return false;
        default:
            return false;
    }
}

void BrowserWindowSystem::followDensity() {
    const int dpi = pageDpi(emscripten_get_device_pixel_ratio());
    if (dpi == layout_.dpi) return;
    layout_ = layOut(description_, dpi);
    SDL_SetWindowSize(window_, layout_.clientWidth, layout_.clientHeight);
    exposed_ = true;
}

void BrowserWindowSystem::present() {
    if (!exposed_ && painted_ == frame_) return;
    paint();
}

bool BrowserWindowSystem::paint() {
    SDL_Surface* const screen = SDL_GetWindowSurface(window_);
    if (screen == nullptr) return false;
    const Uint32 background = SDL_MapRGB(screen->format, kBackground, kBackground, kBackground);
    if (frame_ == nullptr) {
        SDL_FillRect(screen, nullptr, background);
    } else if (exposed_) {
        // Every frame has the same place and size: the strips it leaves need painting only
        // when the canvas is new.
        const int frameRight = layout_.frameLeft + layout_.frameWidth;
        const int frameBottom = layout_.frameTop + layout_.frameHeight;
        const SDL_Rect strips[] = {
            {0, 0, screen->w, layout_.frameTop},
            {0, layout_.frameTop, layout_.frameLeft, layout_.frameHeight},
            {frameRight, layout_.frameTop, screen->w - frameRight, layout_.frameHeight},
            {0, frameBottom, screen->w, screen->h - frameBottom},
        };
        for (const SDL_Rect& strip : strips) {
            if (strip.w > 0 && strip.h > 0) SDL_FillRect(screen, &strip, background);
        }
    }
    if (frame_ != nullptr) {
        const SdlSurface& surface = surfaces_[static_cast<std::size_t>(frame_ - frames_.data())];
        if (!blitFrame(*surface, *screen, layout_, scratch_)) return false;
    }
    if (SDL_UpdateWindowSurface(window_) != 0) return false;
    painted_ = frame_;
    exposed_ = false;
    return true;
}

void BrowserWindowSystem::setFrame(const Frame* frame) {
    const std::less<const Frame*> before;
    const bool given =
        frame == nullptr ||
        (!before(frame, frames_.data()) && before(frame, frames_.data() + frames_.size()) &&
         surfaces_[static_cast<std::size_t>(frame - frames_.data())]);
    if (!given) throw std::invalid_argument("a frame handle this window system did not give out");
    frame_ = frame;
}

void BrowserWindowSystem::pause(std::uint64_t) {}
