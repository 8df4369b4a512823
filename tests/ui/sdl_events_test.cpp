// SDL's events as the form receives them.
#include "ui/sdl_events.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>

namespace {

// A drawing area 643 pixels wide whose scale spans 14.5 units across and 29 down over 643 x 768
// pixels, from its top-left corner at 0, 0.
const CoordinateScale kScale{0, 0, 643, 768, 14.5, 29.0, 0.0, 0.0};

std::vector<Event> translated(const SDL_Event& event, int pixelsPerPoint = 1) {
    std::vector<Event> out;
    translateEvent(event, PointerMapping{kScale, pixelsPerPoint}, out);
    return out;
}

SDL_Event text(const std::string& typed) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::memcpy(event.text.text, typed.data(), std::min(typed.size(), sizeof event.text.text));
    return event;
}

std::vector<int> codes(const std::vector<Event>& events) {
    std::vector<int> out;
    for (const Event& e : events) {
        EXPECT_EQ(e.kind, Event::Kind::Character);
        out.push_back(e.character);
    }
    return out;
}

TEST(SdlEvents, TextBecomesOneCharacterPerUnitInOrder) {
    const struct {
        const char* name;
        std::string typed;
        std::vector<int> codes;  // 16-bit codes as the handler takes them, signed
    } cases[] = {
        {"a command inside a word", "a+b", {0x61, 0x2B, 0x62}},
        {"an emoji between commands", "-\xF0\x9F\x98\x80*", {0x2D, -0x27C3, -0x2200, 0x2A}},
        {"an overlong slash", "\xC0\xAF", {}},
        // Every byte of the array used and no zero after it: nothing past the array is read.
        {"32 bytes with no end mark", std::string(32, '.'), std::vector<int>(32, 0x2E)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(codes(translated(text(c.typed))), c.codes) << c.name;
    }
}

TEST(SdlEvents, KeysButtonsAndWindowEvents) {
    auto keyDown = [](SDL_Keycode sym) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        return e;
    };
    auto button = [](Uint32 type, Uint8 which, Uint8 clicks) {
        SDL_Event e{};
        e.type = type;
        e.button.button = which;
        e.button.clicks = clicks;
        return e;
    };
    auto window = [](Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        return e;
    };
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    using K = Event::Kind;
    const struct {
        const char* name;
        SDL_Event event;
        std::vector<K> kinds;
    } cases[] = {
        {"ESC", keyDown(SDLK_ESCAPE), {K::Character}},
        {"a key that types its text separately", keyDown(SDLK_a), {}},
        {"left press, first of a pair", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1), {}},
        {"left release of a single click",
         button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1),
         {K::Click}},
        {"left press of a double-click",
         button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2),
         {K::DoubleClick}},
        {"left release of a double-click", button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 2), {}},
        {"right click", button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 1), {}},
        {"window shown", window(SDL_WINDOWEVENT_SHOWN), {K::Activation}},
        {"window closed", window(SDL_WINDOWEVENT_CLOSE), {K::CloseRequest}},
        {"window exposed", window(SDL_WINDOWEVENT_EXPOSED), {}},
        {"quit", quit, {K::CloseRequest}},
    };
    for (const auto& c : cases) {
        std::vector<K> kinds;
        for (const Event& e : translated(c.event)) kinds.push_back(e.kind);
        EXPECT_EQ(kinds, c.kinds) << c.name;
    }
    EXPECT_EQ(translated(keyDown(SDLK_ESCAPE)).at(0).character, 27);
}

TEST(SdlEvents, MotionInTheDrawingAreasScale) {
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 643;
    move.motion.y = 384;
    const std::vector<Event> once = translated(move);
    ASSERT_EQ(once.size(), 1u);
    EXPECT_EQ(once[0].kind, Event::Kind::Motion);
    EXPECT_FLOAT_EQ(once[0].x, 14.5f);
    EXPECT_FLOAT_EQ(once[0].y, 14.5f);
    // At two pixels a point the same point lies twice as far into a scale over the same pixels.
    move.motion.x = 100;
    move.motion.y = 192;
    const std::vector<Event> twice = translated(move, 2);
    ASSERT_EQ(twice.size(), 1u);
    EXPECT_FLOAT_EQ(twice[0].x, 200 * 14.5f / 643);
    EXPECT_FLOAT_EQ(twice[0].y, 14.5f);
    // Far outside the window, at the ends of SDL's range: finite, signs kept.
    move.motion.x = INT32_MIN;
    move.motion.y = INT32_MAX;
    const std::vector<Event> far = translated(move, 3);
    ASSERT_EQ(far.size(), 1u);
    EXPECT_LT(far[0].x, -1e8f);
    EXPECT_GT(far[0].y, 1e8f);
}

}  // namespace
