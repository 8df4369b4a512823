#pragma once

#include <string>

// Starts SDL's video on a desktop: on SDL_VIDEODRIVER's drivers, else on the build's desktops
// that are worth asking, in order, X11 in a start of its own where it comes first; each start
// with only the settings it needs. False, with the one line that says which desktops were tried
// and why each failed in `error`, when none started.
bool startSdlOnADesktop(std::string& error);
