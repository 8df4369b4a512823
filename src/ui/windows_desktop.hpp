#pragma once

#include <optional>

union SDL_Event;

// The new density `event` reports, when it is Windows' message that the window's density
// changed (it moved to a monitor of another scale, or its monitor's scale changed); else nullopt.
namespace windows {
std::optional<int> densityChange(const SDL_Event& event);
}
