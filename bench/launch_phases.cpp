// A library preloaded into a program being launched (LD_PRELOAD) that notes when its launch
// reaches each step: main, and the first call of each function below, where it begins and where
// it returns. With each note go the X requests sent and the replies waited for so far, counted
// where Xlib hands them to xcb. The notes are lines appended to the file LAUNCH_PHASES_LOG names:
//   <step> <CLOCK_MONOTONIC ns> <requests> <replies waited for> <event waits>
// Only calls made through the dynamic linker are seen: in a program with SDL built in, SDL's own
// functions are not noted, but its calls to Xlib are.

#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <type_traits>

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <turbojpeg.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace {

std::atomic<std::uint64_t> requests{0};
std::atomic<std::uint64_t> replies{0};
std::atomic<std::uint64_t> eventWaits{0};
// Inside one of xcb's functions: a call it makes to another of its own is not counted twice.
thread_local int insideXcb = 0;

std::uint64_t nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1'000'000'000u +
           static_cast<std::uint64_t>(t.tv_nsec);
}

// Appends one note for `step`.
void note(const std::string& step) {
    static std::mutex lock;
    static const char* const path = std::getenv("LAUNCH_PHASES_LOG");
    const std::uint64_t at = nowNs();
    if (path == nullptr) return;
    const std::lock_guard<std::mutex> held(lock);
    char line[256];
    const int length = std::snprintf(line, sizeof line, "%s %llu %llu %llu %llu\n", step.c_str(),
                                     static_cast<unsigned long long>(at),
                                     static_cast<unsigned long long>(requests.load()),
                                     static_cast<unsigned long long>(replies.load()),
                                     static_cast<unsigned long long>(eventWaits.load()));
    const int file = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0) return;
    if (length > 0) {
        [[maybe_unused]] const ssize_t written = write(file, line, static_cast<size_t>(length));
    }
    close(file);
}

// A function's name as a template argument, so that each wrapped function has its own statics.
template <std::size_t N>
struct Name {
    char text[N];
    constexpr Name(const char (&name)[N]) { std::copy_n(name, N, text); }
};

// The definition of `name` after this library's, looked up once.
template <Name name, typename Function>
Function next() {
    static const auto real = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name.text));
    return real;
}

// Calls the next definition of `name`, noting "name" before and "name-done" after its first call.
template <Name name, typename Function, typename... Args>
auto noted(Args... args) {
    const Function real = next<name, Function>();
    static std::atomic<bool> first{true};
    if (!first.exchange(false)) return real(args...);
    note(name.text);
    if constexpr (std::is_void_v<decltype(real(args...))>) {
        real(args...);
        note(std::string(name.text) + "-done");
    } else {
        auto result = real(args...);
        note(std::string(name.text) + "-done");
        return result;
    }
}

// Calls the next definition of `name` inside xcb, adding `by` to `counter` once per outer call.
template <Name name, typename Function, typename... Args>
auto counted(std::atomic<std::uint64_t>& counter, std::uint64_t by, Args... args) {
    const Function real = next<name, Function>();
    if (insideXcb == 0) counter += by;
    ++insideXcb;
    auto result = real(args...);
    --insideXcb;
    return result;
}

}  // namespace

extern "C" {

using StartMain = int (*)(int (*)(int, char**, char**), int, char**, void (*)(), void (*)(),
                          void (*)(), void*);
int __libc_start_main(int (*main)(int, char**, char**), int argc, char** argv, void (*init)(),
                      void (*fini)(), void (*rtldFini)(), void* stackEnd) {
    note("main");
    return next<"__libc_start_main", StartMain>()(main, argc, argv, init, fini, rtldFini, stackEnd);
}

// SDL, as the program calls it.
struct SDL_Window;
int SDL_Init(std::uint32_t flags) { return noted<"SDL_Init", int (*)(std::uint32_t)>(flags); }
SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, std::uint32_t flags) {
    return noted<"SDL_CreateWindow", SDL_Window* (*)(const char*, int, int, int, int,
                                                     std::uint32_t)>(title, x, y, w, h, flags);
}
void SDL_ShowWindow(SDL_Window* window) { noted<"SDL_ShowWindow", void (*)(SDL_Window*)>(window); }
int SDL_UpdateWindowSurface(SDL_Window* window) {
    return noted<"SDL_UpdateWindowSurface", int (*)(SDL_Window*)>(window);
}

// Xlib, as the program or a library it links calls it.
Display* XOpenDisplay(const char* name) {
    return noted<"XOpenDisplay", decltype(&XOpenDisplay)>(name);
}
Window XCreateSimpleWindow(Display* display, Window parent, int x, int y, unsigned width,
                           unsigned height, unsigned border, unsigned long borderPixel,
                           unsigned long background) {
    return noted<"XCreateSimpleWindow", decltype(&XCreateSimpleWindow)>(
        display, parent, x, y, width, height, border, borderPixel, background);
}
Window XCreateWindow(Display* display, Window parent, int x, int y, unsigned width, unsigned height,
                     unsigned border, int depth, unsigned windowClass, Visual* visual,
                     unsigned long mask, XSetWindowAttributes* attributes) {
    return noted<"XCreateWindow", decltype(&XCreateWindow)>(
        display, parent, x, y, width, height, border, depth, windowClass, visual, mask, attributes);
}
Bool XShmAttach(Display* display, XShmSegmentInfo* segment) {
    return noted<"XShmAttach", decltype(&XShmAttach)>(display, segment);
}
Bool XShmQueryVersion(Display* display, int* major, int* minor, Bool* pixmaps) {
    return noted<"XShmQueryVersion", decltype(&XShmQueryVersion)>(display, major, minor, pixmaps);
}
int XSetWindowBackgroundPixmap(Display* display, Window window, Pixmap pixmap) {
    return noted<"XSetWindowBackgroundPixmap", decltype(&XSetWindowBackgroundPixmap)>(
        display, window, pixmap);
}
int XMapWindow(Display* display, Window window) {
    return noted<"XMapWindow", decltype(&XMapWindow)>(display, window);
}
int XMapRaised(Display* display, Window window) {
    return noted<"XMapRaised", decltype(&XMapRaised)>(display, window);
}
int XPutImage(Display* display, Drawable drawable, GC gc, XImage* image, int srcX, int srcY, int x,
              int y, unsigned width, unsigned height) {
    return noted<"XPutImage", decltype(&XPutImage)>(display, drawable, gc, image, srcX, srcY, x, y,
                                                    width, height);
}
Bool XShmPutImage(Display* display, Drawable drawable, GC gc, XImage* image, int srcX, int srcY,
                  int x, int y, unsigned width, unsigned height, Bool sendEvent) {
    return noted<"XShmPutImage", decltype(&XShmPutImage)>(display, drawable, gc, image, srcX, srcY,
                                                          x, y, width, height, sendEvent);
}
int XFlush(Display* display) { return noted<"XFlush", decltype(&XFlush)>(display); }

// TurboJPEG: the first is frame 0's decode in the programs that decode with it.
int tjDecompress2(tjhandle handle, const unsigned char* jpeg, unsigned long size,
                  unsigned char* out, int width, int pitch, int height, int format, int flags) {
    return noted<"tjDecompress2", decltype(&tjDecompress2)>(handle, jpeg, size, out, width, pitch,
                                                            height, format, flags);
}

// xcb, under Xlib: where requests leave and replies are waited for.
int xcb_writev(xcb_connection_t* c, struct iovec* vector, int count, std::uint64_t sent) {
    return counted<"xcb_writev", decltype(&xcb_writev)>(requests, sent, c, vector, count, sent);
}
unsigned int xcb_send_request(xcb_connection_t* c, int flags, struct iovec* vector,
                              const xcb_protocol_request_t* request) {
    return counted<"xcb_send_request", decltype(&xcb_send_request)>(requests, 1, c, flags, vector,
                                                                    request);
}
std::uint64_t xcb_send_request64(xcb_connection_t* c, int flags, struct iovec* vector,
                                 const xcb_protocol_request_t* request) {
    return counted<"xcb_send_request64", decltype(&xcb_send_request64)>(requests, 1, c, flags,
                                                                        vector, request);
}
void* xcb_wait_for_reply(xcb_connection_t* c, unsigned int request, xcb_generic_error_t** e) {
    return counted<"xcb_wait_for_reply", decltype(&xcb_wait_for_reply)>(replies, 1, c, request, e);
}
void* xcb_wait_for_reply64(xcb_connection_t* c, std::uint64_t request, xcb_generic_error_t** e) {
    return counted<"xcb_wait_for_reply64", decltype(&xcb_wait_for_reply64)>(replies, 1, c, request,
                                                                            e);
}
xcb_generic_event_t* xcb_wait_for_event(xcb_connection_t* c) {
    return counted<"xcb_wait_for_event", decltype(&xcb_wait_for_event)>(eventWaits, 1, c);
}

}  // extern "C"
