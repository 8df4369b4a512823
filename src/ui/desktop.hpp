#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;
class ScopedEnvironment;

// A picture the desktop paints into the window itself in the moment it maps it, so that nobody
// ever sees the window empty. Letting go gives the window back to what the program draws.
class MapPicture {
public:
    virtual ~MapPicture() = default;
    // Makes a copy of `painted` (the window surface, painted before the window is first shown)
    // what the window shows as it is mapped.
    virtual void paintOnMap(const SDL_Surface& painted) = 0;
};

// What one desktop adds to SDL's window. Each desktop implements it in a file of its own
// (x11_desktop.cpp, wayland_desktop.cpp, windows_desktop.cpp) and the build lists the desktops
// it has (desktops()). Every answer here is that of a desktop that adds nothing, as SDL's other
// drivers are.
class Desktop {
public:
    virtual ~Desktop() = default;

    // SDL's name of the desktop's driver.
    virtual std::string_view driver() const { return ""; }
    // Whether SDL is to be asked for this desktop, after another desktop or first.
    virtual bool worthAsking(bool /*afterAnother*/) const { return true; }
    // Before SDL starts, whichever desktop it then starts on.
    virtual void prepare() const {}
    // Settings for a start of SDL on this desktop alone, gone once it has started.
    virtual void prepareLoneStart(ScopedEnvironment& /*forTheStart*/) const {}
    // Once SDL runs on this desktop.
    virtual void started() const {}
    // The density the desktop asks of programs on the window's screen, pixels an inch; nullopt
    // where it asks for none.
    virtual std::optional<int> dpi(SDL_Window* /*window*/) const { return std::nullopt; }
    // Why the window's screen cannot show the frames, or nullopt.
    virtual std::optional<std::string> unfitScreen(SDL_Window* /*window*/) const {
        return std::nullopt;
    }
    // Whether SDL draws the window from memory of its own into which frames copy plainly.
    virtual bool plainCopyFits(SDL_Window* /*window*/) const { return false; }
    // The picture the desktop paints as it maps the window, readied for the window's size;
    // nullptr where it paints none.
    virtual std::unique_ptr<MapPicture> mapPicture(SDL_Window* /*window*/) const { return nullptr; }
    // Once the window is shown, before its first frame reaches the desktop.
    virtual void shown(SDL_Window* /*window*/) const {}
    // The desktop's scale of the window: pixels of `surface` a point of the window.
    virtual int pixelsPerPoint(SDL_Window* /*window*/, const SDL_Surface& /*surface*/) const {
        return 1;
    }
    // The new density `event` reports, when it says the window's density changed.
    virtual std::optional<int> densityChange(const SDL_Event& /*event*/) const {
        return std::nullopt;
    }
};

// The desktops this build has, in the order SDL is to try them; the build assembles the list.
const std::vector<const Desktop*>& desktops();

// The desktop of the driver SDL runs on: a listed one, else one that adds nothing.
const Desktop& runningDesktop();
