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
#include "ui/screen_density.hpp"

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

// The window's X display and window, or nullopt on another desktop.
std::optional<SDL_SysWMinfo> x11Window(SDL_Window* window) {
    SDL_SysWMinfo info{};
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return std::nullopt;
    }
    return info;
}

// `value` of 8 bits placed in the bits of `mask`, scaled to their count.
unsigned long intoMask(Uint8 value, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    const unsigned long most = mask >> shift;
    return ((value * most + 127) / 255) << shift;
}

// The pixel at `x`, `y` of a surface of 2 or 4 bytes a pixel, as SDL reads it.
Uint32 pixelAt(const SDL_Surface& surface, int x, int y) {
    const auto* row = static_cast<const Uint8*>(surface.pixels) + y * surface.pitch;
    if (surface.format->BytesPerPixel == 2) {
        Uint16 pixel;
        std::memcpy(&pixel, row + x * 2, sizeof pixel);
        return pixel;
    }
    Uint32 pixel;
    std::memcpy(&pixel, row + x * 4, sizeof pixel);
    return pixel;
}

// Whether `image` lays its pixels out as `surface` does, so that it can point at its memory.
bool sameLayout(const XImage& image, const SDL_Surface& surface) {
    const SDL_PixelFormat& format = *surface.format;
    return image.bits_per_pixel == format.BitsPerPixel && image.red_mask == format.Rmask &&
           image.green_mask == format.Gmask && image.blue_mask == format.Bmask &&
           image.byte_order == (SDL_BYTEORDER == SDL_LIL_ENDIAN ? LSBFirst : MSBFirst);
}

// An XImage whose pixels are not Xlib's to free.
struct XImageRelease {
    void operator()(XImage* image) const {
        image->data = nullptr;
        XDestroyImage(image);
    }
};
using XImageHolder = std::unique_ptr<XImage, XImageRelease>;

// `image` filled with `painted`'s pixels in the image's layout.
void copyInto(XImage& image, const SDL_Surface& painted) {
    if (sameLayout(image, painted)) {
        // SDL's own X11 surface: the server's layout already.
        for (int y = 0; y < painted.h; ++y) {
            std::memcpy(image.data + static_cast<std::ptrdiff_t>(y) * image.bytes_per_line,
                        static_cast<const char*>(painted.pixels) +
                            static_cast<std::ptrdiff_t>(y) * painted.pitch,
                        static_cast<std::size_t>(painted.w) * painted.format->BytesPerPixel);
        }
        return;
    }
    // A surface of SDL's renderer on a screen of another layout (30 bits).
    for (int y = 0; y < painted.h; ++y) {
        for (int x = 0; x < painted.w; ++x) {
            Uint8 r, g, b;
            SDL_GetRGB(pixelAt(painted, x, y), painted.format, &r, &g, &b);
            XPutPixel(&image, x, y,
                      intoMask(r, image.red_mask) | intoMask(g, image.green_mask) |
                          intoMask(b, image.blue_mask));
        }
    }
}

bool attachFailed = false;
int noteAttachFailure(Display*, XErrorEvent*) {
    attachFailed = true;
    return 0;
}

// A segment of `bytes` of shared memory that the server has attached, on a server of this
// machine that offers it; nullopt otherwise.
std::optional<XShmSegmentInfo> attachedSegment(Display* display, std::size_t bytes) {
    const char* name = DisplayString(display);
    const bool local = name != nullptr && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
    if (!local || XShmQueryExtension(display) != True) return std::nullopt;
    XShmSegmentInfo segment{};
    segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment.shmid < 0) return std::nullopt;
    segment.shmaddr = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
    if (segment.shmaddr == reinterpret_cast<char*>(-1)) {
        shmctl(segment.shmid, IPC_RMID, nullptr);
        return std::nullopt;
    }
    segment.readOnly = False;  // a pixmap made of it may be drawn on
    // A server that cannot reach the memory says so by an error, which must not end the program.
    attachFailed = false;
    XSync(display, False);
    const auto previous = XSetErrorHandler(noteAttachFailure);
    XShmAttach(display, &segment);
    XSync(display, False);
    XSetErrorHandler(previous);
    // Gone once both sides let go.
    shmctl(segment.shmid, IPC_RMID, nullptr);
    if (attachFailed) {
        shmdt(segment.shmaddr);
        return std::nullopt;
    }
    return segment;
}

}  // namespace

namespace x11 {

std::string_view driver() { return "x11"; }

void prepare() { setenv("SDL_VIDEO_X11_NODIRECTCOLOR", "1", 0); }

void watchTheConnection() {
    if (!onX11()) return;
    // A write to a server that has gone must fail and reach the handler, not kill the program
    // with SIGPIPE before it can say why.
    signal(SIGPIPE, SIG_IGN);
    XSetIOErrorHandler(displayLost);
}

std::optional<int> desktopDpi(SDL_Window* window) {
    const auto info = x11Window(window);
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
    const auto info = x11Window(window);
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

struct MapPicture::Copy {
    Display* display = nullptr;  // SDL's connection
    Window window = 0;
    XImageHolder image;  // the window's size and layout, its pixels in `segment` or `unshared`
    std::optional<XShmSegmentInfo> segment;  // shared with the server, if it can be
    std::vector<char> unshared;
    Pixmap pixmap = 0;  // once filled

    ~Copy() {
        if (pixmap != 0) {
            XSetWindowBackgroundPixmap(display, window, None);
            XFreePixmap(display, pixmap);
        }
        if (segment) {
            XShmDetach(display, &*segment);
            XSync(display, False);  // detached before the memory goes
            shmdt(segment->shmaddr);
        } else {
            XFlush(display);
        }
    }
};

MapPicture::MapPicture(SDL_Window* window) {
    const auto info = x11Window(window);
    if (!info) return;
    Display* const display = info->info.x11.display;
    const Window xWindow = info->info.x11.window;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, xWindow, &attributes) == 0) return;
    auto copy = std::make_unique<Copy>();
    copy->display = display;
    copy->window = xWindow;
    copy->image.reset(XCreateImage(display, attributes.visual, attributes.depth, ZPixmap, 0,
                                   nullptr, static_cast<unsigned>(attributes.width),
                                   static_cast<unsigned>(attributes.height), 32, 0));
    if (!copy->image) return;
    const std::size_t bytes =
        static_cast<std::size_t>(copy->image->bytes_per_line) * copy->image->height;
    // 1.2 MB through the socket costs the server several milliseconds more than shared memory,
    // which it reads where it lies.
    copy->segment = attachedSegment(display, bytes);
    if (copy->segment) {
        copy->image->data = copy->segment->shmaddr;
        // Fresh shared memory: its pages all at once, while frame 0 decodes, rather than one
        // fault at a time in the copy.
        prefaultForWriting(copy->image->data, bytes);
    } else {
        copy->unshared.resize(bytes);
        copy->image->data = copy->unshared.data();
    }
    copy_ = std::move(copy);
}

void MapPicture::paintOnMap(const SDL_Surface& painted) {
    if (!copy_ || painted.w != copy_->image->width || painted.h != copy_->image->height ||
        painted.format->BytesPerPixel < 2 || painted.format->BytesPerPixel == 3) {
        return;
    }
    Display* const display = copy_->display;
    XImage& image = *copy_->image;
    copyInto(image, painted);
    const auto width = static_cast<unsigned>(image.width);
    const auto height = static_cast<unsigned>(image.height);
    int major = 0, minor = 0;
    Bool sharedPixmaps = False;
    if (copy_->segment && XShmQueryVersion(display, &major, &minor, &sharedPixmaps) == True &&
        sharedPixmaps == True && XShmPixmapFormat(display) == ZPixmap) {
        // The pixmap is the shared memory itself: nothing to copy on the server's side.
        copy_->pixmap = XShmCreatePixmap(display, copy_->window, image.data, &*copy_->segment,
                                         width, height, static_cast<unsigned>(image.depth));
    } else {
        copy_->pixmap = XCreatePixmap(display, copy_->window, width, height,
                                      static_cast<unsigned>(image.depth));
        const GC gc = XCreateGC(display, copy_->pixmap, 0, nullptr);
        if (copy_->segment) {
            XShmPutImage(display, copy_->pixmap, gc, &image, 0, 0, 0, 0, width, height, False);
        } else {
            XPutImage(display, copy_->pixmap, gc, &image, 0, 0, 0, 0, width, height);
        }
        XFreeGC(display, gc);
    }
    XSetWindowBackgroundPixmap(display, copy_->window, copy_->pixmap);
}

MapPicture::~MapPicture() = default;

}  // namespace x11
