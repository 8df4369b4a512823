#pragma once

#include <optional>
#include <string>
#include <vector>

// What the player knows when SDL has found no display to open: the environment as it was
// (nullopt for a variable that is not set) and SDL's own answers. Plain data, so that the
// wording is tested without SDL or a display.
struct DisplayFacts {
    std::optional<std::string> display;         // DISPLAY
    std::optional<std::string> waylandDisplay;  // WAYLAND_DISPLAY
    std::optional<std::string> runtimeDir;      // XDG_RUNTIME_DIR
    std::optional<std::string> videoDriver;     // SDL_VIDEODRIVER
    std::string driversAsked;  // the comma-separated drivers: SDL_VIDEODRIVER, else the player's
    bool playerHasWayland = true;      // whether this build of the player has Wayland's code
    bool waylandSocketThere = false;   // whether the file waylandSocket() names exists
    std::vector<std::string> drivers;  // the video drivers this SDL has, in its order
    bool driverConnected = false;      // whether a driver SDL tried connected, and then failed
    std::string sdlError;              // SDL's reason for its failure to start
};

// The folder libwayland looks for a socket's name in: XDG_RUNTIME_DIR `runtimeDir` when it is an
// absolute path, else nullopt.
std::optional<std::string> runtimeFolder(const std::optional<std::string>& runtimeDir);

// The socket libwayland connects to for WAYLAND_DISPLAY `name`: an absolute name as it is,
// else the name in the runtimeFolder() of `runtimeDir`; nullopt when `name` is unset, or
// relative with no runtime folder.
std::optional<std::string> waylandSocket(const std::optional<std::string>& name,
                                         const std::optional<std::string>& runtimeDir);

// The comma-separated driver lists SDL is to be started with, in turn, each only when every
// driver of the one before connected to nothing: the drivers of `facts.driversAsked`, less
// Wayland where libwayland could name no socket to look for (it would say so on standard error
// itself), with X11, when it comes first, in a start of its own. Empty when none is left.
std::vector<std::string> sdlStarts(const DisplayFacts& facts);

// The one line, without the program's name, that says which desktops were tried and why each
// failed, or which driver SDL_VIDEODRIVER names that SDL does not have. Starts "cannot open a
// display: "; every byte of the values that is no printable ASCII is shown as \xNN.
std::string displayFailure(const DisplayFacts& facts);
