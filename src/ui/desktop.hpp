#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

// What each desktop adds to SDL's window, each in files of its own that the build chooses: the
// desktop's own (x11_desktop.cpp, wayland_desktop.cpp, windows_desktop.cpp) or, in a build
// without it, one that answers as no such desktop would (no_x11_desktop.cpp,
// no_wayland_desktop.cpp, no_windows_desktop.cpp). A call made on another desktop does nothing
// and answers for the standard.

namespace x11 {

// SDL's name of the driver, or "" in a build without X11.
std::string_view driver();
// Before SDL starts: a TrueColor visual, so that no colour map stands between the frames and
// the screen.
void prepare();
// Once SDL runs on X11: a lost display ends the program with one line instead of Xlib's two.
void watchTheConnection();
// The density the desktop asks of programs on the window's X screen (its Xft.dpi resource, as
// the server held it when SDL connected); nullopt on another desktop.
std::optional<int> desktopDpi(SDL_Window* window);
// The density that the text of an X screen's resource database (the root window's
// RESOURCE_MANAGER) names in Xft.dpi, to the nearest whole number: 96 when `resources` is null
// or has no Xft.dpi, or its value is no number from 1 to 2880 (thirty times the standard).
int xftDpi(const char* resources);
// Why the window's X screen cannot show the frames (too few bits, or a colour map), or nullopt.
std::optional<std::string> unfitScreen(SDL_Window* window);
// Whether SDL draws the window from memory of its own into which frames copy plainly: its X11
// surface, for packed RGB of 16 or 32 bits a pixel.
bool plainCopyFits(SDL_Window* window);

// The picture the X server paints into the window itself in the moment it maps it, so that
// nobody ever sees the window empty. Letting go sets the window's background back to none, so
// that later exposures keep what the program drew. Does nothing on another desktop.
class MapPicture {
public:
    // Readies memory for a picture of the window's size, shared with the server where it can be.
    explicit MapPicture(SDL_Window* window);
    // Makes a copy of `painted` (the window surface, painted before the window is first shown)
    // the window's background.
    void paintOnMap(const SDL_Surface& painted);
    ~MapPicture();
    MapPicture(const MapPicture&) = delete;
    MapPicture& operator=(const MapPicture&) = delete;

    struct Copy;  // the picture, and the memory it goes to the server through

private:
    std::unique_ptr<Copy> copy_;  // null when there is none
};

}  // namespace x11

namespace wayland {

// SDL's name of the driver, or "" in a build without Wayland.
std::string_view driver();
// Asks the compositor for the window's size as its least and its most, so that a tiling
// compositor floats it at that size. Called once the window is shown, before its first commit.
void askForOneSize(SDL_Window* window);
// The compositor's scale of the window: pixels of `surface` a point of the window; 1 elsewhere.
int pixelsPerPoint(SDL_Window* window, const SDL_Surface& surface);

}  // namespace wayland

namespace windows {

// SDL's name of the driver, or "" in a build for another system.
std::string_view driver();
// Before SDL starts: per-monitor awareness of density (v2), as the program's manifest declares.
void prepare();
// Once SDL runs on Windows: the window's change of density is to come back from a pass.
void followTheDensity();
// The density of the monitor the window is on, pixels an inch (96 at a scale of 100 %); nullopt
// on another desktop.
std::optional<int> desktopDpi(SDL_Window* window);
// The new density `event` reports, when it is Windows' message that the window's density
// changed (it moved to a monitor of another scale, or its monitor's scale changed); else nullopt.
std::optional<int> densityChange(const SDL_Event& event);
// Whether SDL draws the window from memory of its own into which frames copy plainly: on Windows
// a GDI bitmap of 32 bits a pixel.
bool plainCopyFits(SDL_Window* window);

}  // namespace windows
