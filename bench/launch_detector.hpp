#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "frame_support/picture.hpp"
#include "x_connection.hpp"

struct _XImage;

// What one look at the screen saw of the program being launched.
enum class Sight {
    NoWindow,  // no new top-level window at least the picture's size is mapped
    Other,     // the new window is mapped and does not show the picture
    Picture,   // the new window shows the picture, every pixel exact
};

// One launch as the detector saw it.
struct LaunchSighting {
    double msToPicture = 0;  // from the fork to the end of the first look that saw the picture
    int looks = 0;           // looks at the mapped window, that last one included
    int looksAtOther = 0;    // of those, the ones that saw something else
};

// Watches a display on a server with no window manager for the top-level window a program about
// to be launched makes, and looks into it with MIT-SHM screenshots (XShmGetImage into a segment
// shared with the server, so a look costs one request and no copy through the socket) until it
// shows one picture. New windows and their mapping are learnt from the root's structure events,
// so a window is looked at from its map on, and the first look comes as soon as the map is
// reported. The picture may lie anywhere in the window: programs put it at different places.
class LaunchDetector {
public:
    // Connects to `display` (":N"); throws std::runtime_error when it cannot, or when the server
    // has no MIT-SHM.
    explicit LaunchDetector(const std::string& display);
    ~LaunchDetector();
    LaunchDetector(const LaunchDetector&) = delete;
    LaunchDetector& operator=(const LaunchDetector&) = delete;

    // Forgets the windows seen so far, after waiting for those of the last program to go: from
    // now on only top-level windows made after this call count, and they are to show `picture`,
    // which must outlive the watch. Call before the program is started. Throws when a window
    // made since the last call is still there after 10 s; windows made before the first call
    // are never waited for.
    void expectNewWindow(const Picture& picture);

    // Takes in what the server reported of the root's children, then, when a new window is
    // mapped, takes one screenshot of it. Throws when that window's pixels are not 32 bits of
    // 8 bits a channel (TrueColor or DirectColor), in this machine's byte order.
    Sight look();

    // Looks every `gap`, and at once when the server reports a change among the root's
    // children, until a look sees the picture; throws std::runtime_error when `process` ends
    // first or `timeout` passes.
    LaunchSighting watch(ChildProcess& process, std::chrono::microseconds gap,
                         Clock::duration timeout);

private:
    struct TopLevel {
        int width = 0;
        int height = 0;
        bool mapped = false;
        bool overrideRedirect = false;
        bool inputOnly = false;
        int depth = 0;  // 0 until asked for, with the visual's channel masks
        unsigned long red = 0, green = 0, blue = 0;
    };
    struct Segment;
    struct ImageDestroy {
        void operator()(_XImage* image) const;
    };

    void takeEvents();
    // Waits until `until` or until the server sends something, whichever comes first.
    void waitForServer(Clock::time_point until);
    // Whether `image` shows the picture with its top-left pixel at (left, top).
    bool showsAt(const _XImage& image, int left, int top) const;
    // Asks the server for `window`'s class, depth and visual; false when the window is gone.
    // Throws when its pixels are not read here.
    bool describe(unsigned long window, TopLevel& topLevel);
    // Makes the image of `window`'s size over the segment and the picture in its pixel layout.
    void prepareFor(unsigned long window, TopLevel& topLevel);
    // The picture as pixels whose channels the three masks select, unless it is laid out so.
    void layOutPicture(unsigned long red, unsigned long green, unsigned long blue);

    XConnection connection_;
    const Picture* picture_ = nullptr;
    std::unique_ptr<Segment> segment_;
    std::map<unsigned long, TopLevel> newWindows_;
    // The window the current image was made for, its image and the picture's pixels as its
    // visual lays them out.
    unsigned long imageWindow_ = 0;
    std::unique_ptr<_XImage, ImageDestroy> image_;
    std::vector<std::uint32_t> expected_;
    std::uint32_t channelMask_ = 0;
    int redShift_ = 0;
    int greenShift_ = 0;
};
