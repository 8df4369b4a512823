// bare_xlib_viewer <frame.jpg>: the floor of a start with no toolkit at all. The JPEG decoded by
// TurboJPEG into an image of the screen's pixel layout, one plain Xlib window of the player's
// client size, the image put into it on each Expose; it ends on a key, a close or a signal.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <turbojpeg.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "sequence/frame_sequence.hpp"

namespace {

// A unique_ptr skips its deleter when it holds null, so a failed XOpenDisplay never reaches
// XCloseDisplay.
struct DisplayClose {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayOwner = std::unique_ptr<Display, DisplayClose>;

// Frees the pixels too: they come from malloc, as XDestroyImage expects.
struct ImageDestroy {
    void operator()(XImage* image) const { XDestroyImage(image); }
};
using ImageOwner = std::unique_ptr<XImage, ImageDestroy>;

struct TjDestroy {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using Decompressor = std::unique_ptr<void, TjDestroy>;

// Returns the exit status so that main can leave with `return fail(...)`; wrong usage gives 2
// instead.
int fail(const char* message) {
    std::fprintf(stderr, "bare_xlib_viewer: %s\n", message);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bare_xlib_viewer <frame.jpg>\n");
        return 2;
    }
    // A file that cannot be opened gives an empty vector here; the failure surfaces only when
    // TurboJPEG refuses the empty input.
    std::ifstream file(argv[1], std::ios::binary);
    const std::vector<unsigned char> jpeg{std::istreambuf_iterator<char>(file),
                                          std::istreambuf_iterator<char>()};
    const DisplayOwner display(XOpenDisplay(nullptr));
    if (!display) return fail("cannot open the display");
    Display* x = display.get();
    const int screen = DefaultScreen(x);
    Visual* visual = DefaultVisual(x, screen);
    const int depth = DefaultDepth(x, screen);
    if (visual->c_class != TrueColor || depth != 24) return fail("the screen is not 24-bit");

    const Window window = XCreateSimpleWindow(x, RootWindow(x, screen), 0, 0, 643, 484, 0,
                                              BlackPixel(x, screen), BlackPixel(x, screen));
    // Asks a window manager to send a ClientMessage on close instead of cutting the connection;
    // the loop compares its first data word with this atom.
    Atom deleteWindow = XInternAtom(x, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(x, window, &deleteWindow, 1);
    XStoreName(x, window, "bare xlib viewer");
    // Selected before the map: the first Expose would otherwise be lost and nothing drawn.
    // ClientMessage needs no mask.
    XSelectInput(x, window, ExposureMask | KeyPressMask);

    const int pitch = kFramePixelsWide * 4;
    auto* pixels =
        static_cast<char*>(std::malloc(static_cast<std::size_t>(pitch) * kFramePixelsHigh));
    const ImageOwner image(XCreateImage(x, visual, static_cast<unsigned>(depth), ZPixmap, 0, pixels,
                                        kFramePixelsWide, kFramePixelsHigh, 32, pitch));
    // The image takes over the pixels only once it exists, so this path frees them by hand; later
    // returns leave that to ImageDestroy.
    if (!image) {
        std::free(pixels);
        return fail("no image of the screen's layout");
    }
    if (image->bits_per_pixel != 32 || image->byte_order != LSBFirst) {
        return fail("the screen's pixels are not 32 bits, lowest byte first");
    }
    // TurboJPEG names formats by byte order in memory. With red mask 0xFF0000, pixel 0x00112233 is
    // stored lowest byte first as 33 22 11 00: blue, green, red, unused, hence BGRX.
    const int format = visual->red_mask == 0xFF0000 ? TJPF_BGRX : TJPF_RGBX;
    const Decompressor decoder(tjInitDecompress());
    if (!decoder ||
        tjDecompress2(decoder.get(), jpeg.data(), static_cast<unsigned long>(jpeg.size()),
                      reinterpret_cast<unsigned char*>(pixels), kFramePixelsWide, pitch,
                      kFramePixelsHigh, format, 0) != 0) {
        return fail(decoder ? tjGetErrorStr2(decoder.get()) : "no TurboJPEG decompressor");
    }

    // Mapped only after decoding, so the pixels are ready at the first Expose. XNextEvent sends
    // the buffered requests before it blocks.
    XMapWindow(x, window);
    const GC gc = DefaultGC(x, screen);
    for (;;) {
        XEvent event;
        XNextEvent(x, &event);
        // Count tells how many Expose events still follow: three uncovered rectangles arrive as 2,
        // 1, 0 and cause one put of the whole image.
        if (event.type == Expose && event.xexpose.count == 0) {
            XPutImage(x, window, gc, image.get(), 0, 0, 0, 0, kFramePixelsWide, kFramePixelsHigh);
            XFlush(x);
        } else if (event.type == KeyPress ||
                   (event.type == ClientMessage &&
                    static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow)) {
            break;
        }
    }
    // The window has no owner object. On the early returns, closing the display removes it; the
    // display is declared first and so closes last.
    XDestroyWindow(x, window);
    return 0;
}
