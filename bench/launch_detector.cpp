#include "launch_detector.hpp"

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace {

// How long a killed program's windows may take to go; the message below says 10 s.
constexpr auto kWindowsGo = std::chrono::seconds(10);

}  // namespace

// A segment shared with the server, as large as the screen so that it holds any window on it.
struct LaunchDetector::Segment {
    Display* display;
    XShmSegmentInfo info{};

    Segment(Display* x, std::size_t bytes) : display(x) {
        info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (info.shmid < 0) {
            throw std::runtime_error(std::string("shmget: ") + std::strerror(errno));
        }
        info.shmaddr = static_cast<char*>(shmat(info.shmid, nullptr, 0));
        if (info.shmaddr == reinterpret_cast<char*>(-1)) {
            const int error = errno;
            shmctl(info.shmid, IPC_RMID, nullptr);
            throw std::runtime_error(std::string("shmat: ") + std::strerror(error));
        }
        info.readOnly = False;
        takeXError();
        XShmAttach(display, &info);
        XSync(display, False);
        // Removed now, it goes when the last of the server and this process lets go of it,
        // however this process ends.
        shmctl(info.shmid, IPC_RMID, nullptr);
        if (const int error = takeXError(); error != 0) {
            shmdt(info.shmaddr);
            throw std::runtime_error("the X server cannot attach a shared segment, X error " +
                                     std::to_string(error));
        }
    }
    ~Segment() {
        XShmDetach(display, &info);
        XSync(display, False);
        shmdt(info.shmaddr);
    }
    Segment(const Segment&) = delete;
    Segment& operator=(const Segment&) = delete;
};

void LaunchDetector::ImageDestroy::operator()(XImage* image) const {
    image->data = nullptr;  // the segment's, not the image's
    XDestroyImage(image);
}

LaunchDetector::LaunchDetector(const std::string& display) : connection_(display) {
    noteXErrors();
    Display* x = connection_.get();
    if (!XShmQueryExtension(x)) {
        throw std::runtime_error("the X server on " + display + " has no MIT-SHM");
    }
    const int screen = DefaultScreen(x);
    segment_ = std::make_unique<Segment>(
        x, static_cast<std::size_t>(DisplayWidth(x, screen)) * DisplayHeight(x, screen) * 4);
    XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
    XSync(x, False);
}

LaunchDetector::~LaunchDetector() {
    image_.reset();
    segment_.reset();
}

void LaunchDetector::expectNewWindow(const Picture& picture) {
    // The last program's windows must be gone first: while one is on screen, or its pixels
    // are, a new window could be credited with its picture.
    XSync(connection_.get(), False);
    takeEvents();
    const auto deadline = Clock::now() + kWindowsGo;
    while (!newWindows_.empty()) {
        if (Clock::now() >= deadline) {
            throw std::runtime_error("the last program's window is still there after 10 s");
        }
        waitForServer(deadline);
        takeEvents();
    }
    picture_ = &picture;
    expected_.clear();
    // Laid out ahead for the screen's own visual, which most windows take.
    const Visual* visual = DefaultVisual(connection_.get(), DefaultScreen(connection_.get()));
    layOutPicture(visual->red_mask, visual->green_mask, visual->blue_mask);
    imageWindow_ = 0;
    image_.reset();
}

void LaunchDetector::takeEvents() {
    Display* x = connection_.get();
    const Window root = DefaultRootWindow(x);
    while (XPending(x) > 0) {
        XEvent event;
        XNextEvent(x, &event);
        switch (event.type) {
            case CreateNotify:
                // Windows count from the first expectNewWindow() on.
                if (event.xcreatewindow.parent == root && picture_ != nullptr) {
                    const XCreateWindowEvent& e = event.xcreatewindow;
                    newWindows_[e.window] = {e.width, e.height, false, e.override_redirect != 0};
                }
                break;
            case ConfigureNotify:
                if (auto it = newWindows_.find(event.xconfigure.window); it != newWindows_.end()) {
                    it->second.width = event.xconfigure.width;
                    it->second.height = event.xconfigure.height;
                }
                break;
            case MapNotify:
                if (auto it = newWindows_.find(event.xmap.window); it != newWindows_.end()) {
                    it->second.mapped = true;
                }
                break;
            case UnmapNotify:
                if (auto it = newWindows_.find(event.xunmap.window); it != newWindows_.end()) {
                    it->second.mapped = false;
                }
                break;
            case DestroyNotify:
                newWindows_.erase(event.xdestroywindow.window);
                break;
            case ReparentNotify:
                // Away from the root it is no longer a top-level window of its own.
                if (event.xreparent.parent != root) newWindows_.erase(event.xreparent.window);
                break;
            default:
                break;
        }
    }
}

bool LaunchDetector::describe(unsigned long window, TopLevel& topLevel) {
    XWindowAttributes attributes{};
    takeXError();
    if (XGetWindowAttributes(connection_.get(), window, &attributes) == 0) {
        takeXError();
        return false;
    }
    if (attributes.c_class == InputOnly) {
        topLevel.inputOnly = true;
        return true;
    }
    const Visual* visual = attributes.visual;
    const auto wholeByte = [](unsigned long mask) {
        return std::popcount(mask) == 8 && std::countr_zero(mask) % 8 == 0;
    };
    // SDL takes a DirectColor visual where the server has one and fills its colour map with the
    // identity ramp, so there too a pixel's channels are its colour.
    if ((visual->c_class != TrueColor && visual->c_class != DirectColor) ||
        !wholeByte(visual->red_mask) || !wholeByte(visual->green_mask) ||
        !wholeByte(visual->blue_mask)) {
        throw std::runtime_error("window " + std::to_string(window) +
                                 " is neither TrueColor nor DirectColor with 8 bits a channel");
    }
    topLevel.depth = attributes.depth;
    topLevel.red = visual->red_mask;
    topLevel.green = visual->green_mask;
    topLevel.blue = visual->blue_mask;
    return true;
}

void LaunchDetector::prepareFor(unsigned long window, TopLevel& topLevel) {
    // No visual: the image's masks are not needed to read pixels into it.
    image_.reset(XShmCreateImage(connection_.get(), nullptr, static_cast<unsigned>(topLevel.depth),
                                 ZPixmap, nullptr, &segment_->info,
                                 static_cast<unsigned>(topLevel.width),
                                 static_cast<unsigned>(topLevel.height)));
    if (!image_) throw std::runtime_error("XShmCreateImage failed");
    image_->data = segment_->info.shmaddr;
    if (image_->bits_per_pixel != 32 || image_->byte_order != LSBFirst) {
        throw std::runtime_error("window " + std::to_string(window) +
                                 " has pixels this detector does not read");
    }
    imageWindow_ = window;
    layOutPicture(topLevel.red, topLevel.green, topLevel.blue);
}

void LaunchDetector::layOutPicture(unsigned long red, unsigned long green, unsigned long blue) {
    const auto mask = static_cast<std::uint32_t>(red | green | blue);
    if (!expected_.empty() && mask == channelMask_ && std::countr_zero(red) == redShift_ &&
        std::countr_zero(green) == greenShift_) {
        return;
    }
    channelMask_ = mask;
    redShift_ = std::countr_zero(red);
    greenShift_ = std::countr_zero(green);
    const int blueShift = std::countr_zero(blue);
    expected_.resize(picture_->rgb.size() / 3);
    for (std::size_t i = 0; i < expected_.size(); ++i) {
        const std::uint8_t* rgb = picture_->rgb.data() + i * 3;
        expected_[i] = static_cast<std::uint32_t>(rgb[0]) << redShift_ |
                       static_cast<std::uint32_t>(rgb[1]) << greenShift_ |
                       static_cast<std::uint32_t>(rgb[2]) << blueShift;
    }
}

bool LaunchDetector::showsAt(const XImage& image, int left, int top) const {
    for (int y = 0; y < picture_->height; ++y) {
        const auto* seen =
            reinterpret_cast<const std::uint32_t*>(
                image.data + static_cast<std::ptrdiff_t>(top + y) * image.bytes_per_line) +
            left;
        const std::uint32_t* want =
            expected_.data() + static_cast<std::size_t>(y) * picture_->width;
        for (int px = 0; px < picture_->width; ++px) {
            if ((seen[px] & channelMask_) != want[px]) return false;
        }
    }
    return true;
}

Sight LaunchDetector::look() {
    if (picture_ == nullptr) throw std::logic_error("look() before expectNewWindow()");
    takeEvents();
    unsigned long window = 0;
    TopLevel* topLevel = nullptr;
    for (auto& [candidate, t] : newWindows_) {
        if (t.overrideRedirect || t.width < picture_->width || t.height < picture_->height) {
            continue;
        }
        // Asked for while the window is still unmapped, where it can be, so that no round trip
        // delays the first look after the map. A window that went meanwhile is out.
        if (t.depth == 0 && !t.inputOnly && !describe(candidate, t)) continue;
        if (t.mapped && !t.inputOnly) {
            window = candidate;
            topLevel = &t;
            break;
        }
    }
    if (topLevel == nullptr) return Sight::NoWindow;
    if (window != imageWindow_ || image_->width != topLevel->width ||
        image_->height != topLevel->height) {
        prepareFor(window, *topLevel);
    }
    // Cleared first, so that what a look sees is what this look read: a failed request cannot
    // pass off the last window's picture as the new one's.
    std::memset(image_->data, 0, static_cast<std::size_t>(image_->bytes_per_line) * image_->height);
    takeXError();
    if (XShmGetImage(connection_.get(), window, image_.get(), 0, 0, AllPlanes) == 0 ||
        takeXError() != 0) {
        // The window went, or was unmapped, after the last news of it.
        XSync(connection_.get(), False);
        takeXError();
        return Sight::NoWindow;
    }
    for (int top = 0; top + picture_->height <= topLevel->height; ++top) {
        for (int left = 0; left + picture_->width <= topLevel->width; ++left) {
            if (showsAt(*image_, left, top)) return Sight::Picture;
        }
    }
    return Sight::Other;
}

void LaunchDetector::waitForServer(Clock::time_point until) {
    Display* x = connection_.get();
    if (XPending(x) > 0) return;
    const auto left = until - Clock::now();
    if (left <= Clock::duration::zero()) return;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    const timespec timeout{static_cast<time_t>(ns / 1'000'000'000), ns % 1'000'000'000};
    pollfd server{ConnectionNumber(x), POLLIN, 0};
    ppoll(&server, 1, &timeout, nullptr);
}

LaunchSighting LaunchDetector::watch(ChildProcess& process, std::chrono::microseconds gap,
                                     Clock::duration timeout) {
    LaunchSighting sighting;
    const auto deadline = process.startedAt() + timeout;
    for (;;) {
        const auto next = Clock::now() + gap;
        const Sight sight = look();
        const auto seen = Clock::now();
        if (sight != Sight::NoWindow) ++sighting.looks;
        if (sight == Sight::Picture) {
            sighting.msToPicture =
                std::chrono::duration<double, std::milli>(seen - process.startedAt()).count();
            return sighting;
        }
        if (sight == Sight::Other) ++sighting.looksAtOther;
        if (const auto status = process.waitForExit(Clock::duration::zero())) {
            throw std::runtime_error("the program ended before showing the picture: " +
                                     describeWaitStatus(*status));
        }
        if (seen >= deadline) throw std::runtime_error("the picture did not come in time");
        waitForServer(next);
    }
}
