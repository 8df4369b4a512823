#include "ui/x11_map_picture.hpp"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include "frames/large_page_block.hpp"

namespace {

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

std::optional<SDL_SysWMinfo> windowInfo(SDL_Window* window) {
    SDL_SysWMinfo info{};
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return std::nullopt;
    }
    return info;
}

// The copy of the painted window the X server paints as it maps the window. Letting go sets the
// window's background back to none, so that later exposures keep what the program drew.
class X11MapPicture final : public MapPicture {
public:
    // Readies memory for a picture of the window's size, shared with the server where it can be.
    explicit X11MapPicture(SDL_Window* window);
    void paintOnMap(const SDL_Surface& painted) override;

    struct Copy;  // the picture, and the memory it goes to the server through

private:
    std::unique_ptr<Copy> copy_;  // null when there is none
};

struct X11MapPicture::Copy {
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

X11MapPicture::X11MapPicture(SDL_Window* window) {
    const auto info = windowInfo(window);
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

void X11MapPicture::paintOnMap(const SDL_Surface& painted) {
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

std::unique_ptr<MapPicture> mapPicture(SDL_Window* window) {
    return std::make_unique<X11MapPicture>(window);
}

}  // namespace x11
