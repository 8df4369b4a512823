// make_event_seeds <dir>: writes the events fuzz target's small seeds into <dir>, one script each:
// typed words with commands and characters beyond 16 bits, clicks and scrubbing, swing mode with
// motion far outside the window, and the window's own events ending in ESC.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "event_script.hpp"
#include "seed_file.hpp"

namespace {

using Pass = std::vector<SDL_Event>;

// A text event of at most 31 bytes: the array holds 32, and the zeroed event keeps a zero after
// the copy, where encode's strnlen stops. The 26 letters and five signs typed below fill it
// exactly; longer text would be cut, possibly inside a UTF-8 character.
SDL_Event text(const char* typed) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::memcpy(e.text.text, typed, std::min(std::strlen(typed), sizeof e.text.text - 1));
    return e;
}
// Only the key symbol is set, as it is the only key field encode writes.
SDL_Event keyDown(SDL_Keycode sym) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    return e;
}
// The type must be SDL_MOUSEBUTTONDOWN or SDL_MOUSEBUTTONUP, since encode picks the record's tag
// by it.
SDL_Event button(Uint32 type, Uint8 clicks) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.clicks = clicks;
    return e;
}
// Negative coordinates survive the trip: encode casts them to 32 unsigned bits and decode casts
// them back. The button state stays zero.
SDL_Event motion(Sint32 x, Sint32 y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}
SDL_Event window(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

// Keep dpi within 1 to 2880 and pixelsPerPoint within 1 to 4, or decode's remainders change them:
// 2881 would come back as 1. The passes given replace the script's default empty one, so the first
// is pass 0.
event_script::Script script(int dpi, int pixelsPerPoint, std::vector<Pass> passes) {
    event_script::Script s;
    s.dpi = dpi;
    s.pixelsPerPoint = pixelsPerPoint;
    s.passes = std::move(passes);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const auto folder = seedFolder(argc, argv, "make_event_seeds");
    if (!folder) {
        return 2;
    }
    const std::filesystem::path dir = *folder;
    const Pass none;
    // Passes 0 to 27 stay empty, so a seed's own events start in pass 28, after 28 end-of-pass
    // bytes.
    std::vector<Pass> loading(28, none);
    auto afterLoading = [&loading](std::vector<Pass> more) {
        std::vector<Pass> all = loading;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    // A closing empty pass adds no event but lengthens the run by one pass. The last seed skips
    // the empty passes, so its events arrive from pass 0 on.
    const struct {
        const char* name;
        event_script::Script script;
    } seeds[] = {
        {"typed_words", script(96, 1,
                               afterLoading({{text("a+b")},
                                             {text("\xF0\x9F\x98\x80-\xC3\xA9")},
                                             {text("abcdefghijklmnopqrstuvwxyz+-*/.")},
                                             {text(" "), text("*")},
                                             none}))},
        {"clicks_and_scrubbing",
         script(144, 1,
                afterLoading({{button(SDL_MOUSEBUTTONDOWN, 1), button(SDL_MOUSEBUTTONUP, 1)},
                              {motion(100, 300)},
                              {motion(100, 200)},
                              {motion(500, 200)},
                              {button(SDL_MOUSEBUTTONDOWN, 1), button(SDL_MOUSEBUTTONUP, 1)},
                              {motion(600, 450)},
                              none}))},
        {"swing_and_far_motion", script(192, 2,
                                        afterLoading({{text(" ")},
                                                      {motion(-2147483647 - 1, 2147483647)},
                                                      {text("/")},
                                                      {motion(-5, 10)},
                                                      {text("+")},
                                                      none,
                                                      none}))},
        {"window_events_and_escape",
         script(96, 1,
                {{window(SDL_WINDOWEVENT_EXPOSED), window(SDL_WINDOWEVENT_SHOWN)},
                 {window(SDL_WINDOWEVENT_FOCUS_GAINED), window(SDL_WINDOWEVENT_SHOWN)},
                 {text("-")},
                 {keyDown(SDLK_ESCAPE), text("+")}})},
    };
    // The first failed write ends the run with 1; seeds already written stay in the folder.
    for (const auto& seed : seeds) {
        if (!writeSeed(dir / seed.name, event_script::encode(seed.script))) {
            std::fprintf(stderr, "make_event_seeds: cannot write %s\n", (dir / seed.name).c_str());
            return 1;
        }
    }
    return 0;
}
