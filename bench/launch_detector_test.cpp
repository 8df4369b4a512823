// The launch detector on a private X server, against windows of the test's own whose contents
// the test sets between looks, and against a real program.

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

// Before Xlib, whose macros (None, Bool) would clash with names inside it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "child_process.hpp"
#include "description/embedded_window_description.hpp"
#include "description/window_description.hpp"
#include "frame_support/jpeg_decoder.hpp"
#include "launch_detector.hpp"
#include "test_files.hpp"
#include "virtual_display.hpp"
#include "x_connection.hpp"

namespace {

using namespace std::chrono_literals;

// A small picture in which no pixel repeats its right or lower neighbour, so that the picture
// moved by a pixel is another picture; from column `firstColumn` of the pattern on.
Picture pattern(int width, int height, int firstColumn = 0) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int column = 0; column < width; ++column) {
            std::uint8_t* p = picture.pixel(column, y);
            const int x = column + firstColumn;
            p[0] = static_cast<std::uint8_t>(x * 5);
            p[1] = static_cast<std::uint8_t>(y * 7);
            p[2] = static_cast<std::uint8_t>(x * 3 + y * 11);
        }
    }
    return picture;
}

// Top-level windows of the test's own, on a connection apart from the detector's.
class Windows {
public:
    explicit Windows(const std::string& display) : connection_(display) {}

    // A window of `width` x `height` at the screen's top-left corner, unmapped. Black inside, or
    // with `background`, put at (left, top), as the background the server paints on its map.
    Window make(int width, int height, const Picture* background = nullptr, int left = 0,
                int top = 0) {
        Display* x = connection_.get();
        const int screen = DefaultScreen(x);
        const Window window = XCreateSimpleWindow(
            x, RootWindow(x, screen), 0, 0, static_cast<unsigned>(width),
            static_cast<unsigned>(height), 0, BlackPixel(x, screen), BlackPixel(x, screen));
        if (background != nullptr) {
            const Pixmap pixmap = XCreatePixmap(x, window, static_cast<unsigned>(width),
                                                static_cast<unsigned>(height),
                                                static_cast<unsigned>(DefaultDepth(x, screen)));
            XFillRectangle(x, pixmap, DefaultGC(x, screen), 0, 0, static_cast<unsigned>(width),
                           static_cast<unsigned>(height));
            put(pixmap, *background, left, top);
            XSetWindowBackgroundPixmap(x, window, pixmap);
            XFreePixmap(x, pixmap);
        }
        XSync(x, False);
        return window;
    }

    // Draws `picture` into `drawable` with its top-left pixel at (left, top).
    void put(Drawable drawable, const Picture& picture, int left, int top) {
        Display* x = connection_.get();
        const int screen = DefaultScreen(x);
        XImage* image = XCreateImage(x, DefaultVisual(x, screen),
                                     static_cast<unsigned>(DefaultDepth(x, screen)), ZPixmap, 0,
                                     nullptr, static_cast<unsigned>(picture.width),
                                     static_cast<unsigned>(picture.height), 32, 0);
        if (image == nullptr) throw std::runtime_error("XCreateImage failed");
        std::vector<char> pixels(static_cast<std::size_t>(image->bytes_per_line) * picture.height);
        image->data = pixels.data();
        for (int y = 0; y < picture.height; ++y) {
            for (int px = 0; px < picture.width; ++px) {
                const std::uint8_t* rgb = picture.pixel(px, y);
                XPutPixel(image, px, y,
                          static_cast<unsigned long>(rgb[0]) << 16 | rgb[1] << 8 | rgb[2]);
            }
        }
        XPutImage(x, drawable, DefaultGC(x, screen), image, 0, 0, left, top,
                  static_cast<unsigned>(picture.width), static_cast<unsigned>(picture.height));
        image->data = nullptr;
        XDestroyImage(image);
        XSync(x, False);
    }

    void map(Window window) {
        XMapWindow(connection_.get(), window);
        XSync(connection_.get(), False);
    }

    void destroy(Window window) {
        XDestroyWindow(connection_.get(), window);
        XSync(connection_.get(), False);
    }

private:
    XConnection connection_;
};

// The first look that sees a new window mapped, or NoWindow when none comes within 10 s. The
// detector hears of a map a moment after the test's request returns.
Sight firstSight(LaunchDetector& detector) {
    const auto deadline = Clock::now() + 10s;
    Sight sight = detector.look();
    while (sight == Sight::NoWindow && Clock::now() < deadline) sight = detector.look();
    return sight;
}

class LaunchDetectorTest : public ::testing::Test {
protected:
    VirtualDisplay display_;  // 24 bits, shared memory on
    Windows windows_{display_.name()};
    LaunchDetector detector_{display_.name()};
    Picture picture_ = pattern(40, 30);
};

TEST_F(LaunchDetectorTest, SeesAWindowMappedEmptyAndThenItsPicture) {
    detector_.expectNewWindow(picture_);
    const Window window = windows_.make(43, 34);
    EXPECT_EQ(detector_.look(), Sight::NoWindow) << "not mapped yet";
    windows_.map(window);
    EXPECT_EQ(firstSight(detector_), Sight::Other) << "mapped black";
    windows_.put(window, picture_, 0, 0);
    EXPECT_EQ(detector_.look(), Sight::Picture);
}

TEST_F(LaunchDetectorTest, AWindowMappedWithItsPictureIsNeverSeenEmpty) {
    detector_.expectNewWindow(picture_);
    windows_.map(windows_.make(43, 34, &picture_));
    EXPECT_EQ(firstSight(detector_), Sight::Picture);
}

TEST_F(LaunchDetectorTest, FindsThePictureAnywhereInTheWindowButOnlyExact) {
    Picture oneChannelOff = picture_;
    oneChannelOff.pixel(39, 29)[2] ^= 1;
    const Picture shifted = pattern(40, 30, 1);
    struct Case {
        const char* name;
        const Picture* shown;
        int left, top;
        Sight expected;
    };
    const Case cases[] = {
        {"at the top-left corner", &picture_, 0, 0, Sight::Picture},
        {"at the bottom-right corner", &picture_, 3, 4, Sight::Picture},
        {"in between", &picture_, 1, 2, Sight::Picture},
        {"one channel of the last pixel off by one", &oneChannelOff, 1, 2, Sight::Other},
        {"moved by a pixel", &shifted, 0, 0, Sight::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        detector_.expectNewWindow(picture_);
        const Window window = windows_.make(43, 34, c.shown, c.left, c.top);
        windows_.map(window);
        EXPECT_EQ(firstSight(detector_), c.expected);
        windows_.destroy(window);
    }
}

TEST_F(LaunchDetectorTest, CountsOnlyNewMappedTopLevelWindowsTheSizeOfThePicture) {
    // Made before the launch: some other program's.
    const Window before = windows_.make(43, 34, &picture_);
    windows_.map(before);
    detector_.expectNewWindow(picture_);
    EXPECT_EQ(detector_.look(), Sight::NoWindow);
    // Too small to hold the picture, however it is drawn.
    windows_.map(windows_.make(39, 34));
    const Window shown = windows_.make(43, 34, &picture_);
    EXPECT_EQ(detector_.look(), Sight::NoWindow) << "the new window is not mapped yet";
    windows_.map(shown);
    EXPECT_EQ(firstSight(detector_), Sight::Picture);
}

TEST_F(LaunchDetectorTest, ANewWindowIsNotCreditedWithTheLastOnesPicture) {
    detector_.expectNewWindow(picture_);
    const Window last = windows_.make(43, 34, &picture_);
    windows_.map(last);
    ASSERT_EQ(firstSight(detector_), Sight::Picture);
    windows_.destroy(last);
    detector_.expectNewWindow(picture_);
    windows_.map(windows_.make(43, 34));
    EXPECT_EQ(firstSight(detector_), Sight::Other);
}

// A real program's launch: the bare Xlib viewer showing frame 0 of the program's stream.
class LaunchWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        const auto description = readWindowDescription(embeddedWindowDescription(), error);
        ASSERT_TRUE(description) << error;
        std::ofstream(jpeg_.path(), std::ios::binary)
            .write(reinterpret_cast<const char*>(description->frames[0].data()),
                   static_cast<std::streamsize>(description->frames[0].size()));
        auto frame0 = decodeJpeg(description->frames[0], error);
        ASSERT_TRUE(frame0) << error;
        frame0_ = std::move(*frame0);
    }

    ChildProcess launch(const std::vector<std::string>& argv) {
        SpawnOptions options;
        options.display = display_.name();
        return ChildProcess(argv, options);
    }

    VirtualDisplay display_;
    LaunchDetector detector_{display_.name()};
    TempPath jpeg_{TempPath::Kind::File, "frame0-jpg"};
    Picture frame0_;
};

TEST_F(LaunchWatchTest, WatchesAProgramUntilItShowsThePicture) {
    for (int launch = 0; launch < 2; ++launch) {
        SCOPED_TRACE(launch);
        detector_.expectNewWindow(frame0_);
        ChildProcess viewer = this->launch({BARE_XLIB_VIEWER_PATH, jpeg_.path().string()});
        const LaunchSighting sighting = detector_.watch(viewer, 1ms, 60s);
        const double since =
            std::chrono::duration<double, std::milli>(Clock::now() - viewer.startedAt()).count();
        EXPECT_GT(sighting.msToPicture, 0);
        EXPECT_LE(sighting.msToPicture, since) << "counted from the program's start";
        EXPECT_GE(sighting.looks, 1);
        EXPECT_FALSE(viewer.waitForExit(0s)) << "still showing it";
        viewer.stop(SIGTERM, 5s);
    }
}

TEST_F(LaunchWatchTest, FailsWhenTheProgramEndsWithoutShowingIt) {
    detector_.expectNewWindow(frame0_);
    ChildProcess quitter = launch({"true"});
    EXPECT_THROW(detector_.watch(quitter, 1ms, 60s), std::runtime_error);
}

}  // namespace
