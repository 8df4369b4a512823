#include "ui/sdl_events.hpp"

#include <cstdint>
#include <cstring>
#include <string_view>

#include <SDL.h>

#include "ui/typed_text.hpp"

void translateEvent(const SDL_Event& event, const PointerMapping& pointer,
                    std::vector<Event>& out) {
    switch (event.type) {
        case SDL_QUIT:
            out.push_back(Event::closeRequest());
            break;
        case SDL_TEXTINPUT: {
            // SDL ends its text with a zero byte; the bound holds should it ever fill the array.
            const std::size_t length = strnlen(event.text.text, sizeof event.text.text);
            for (const std::uint16_t unit : utf16FromUtf8({event.text.text, length})) {
                out.push_back(Event::typed(static_cast<std::int16_t>(unit)));
            }
            break;
        }
        case SDL_KEYDOWN:
            // ESC types no text; it is the one key passed on as a code of its own.
            if (event.key.keysym.sym == SDLK_ESCAPE) {
                out.push_back(Event::typed(kEscapeCharacter));
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT && event.button.clicks >= 2) {
                out.push_back(Event::doubleClick());
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT && event.button.clicks == 1) {
                out.push_back(Event::click());
            }
            break;
        case SDL_MOUSEMOTION: {
            const double perPoint = pointer.pixelsPerPoint;
            out.push_back(Event::motion(pointer.scale.toX(event.motion.x * perPoint),
                                        pointer.scale.toY(event.motion.y * perPoint)));
            break;
        }
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                out.push_back(Event::closeRequest());
            } else if (event.window.event == SDL_WINDOWEVENT_SHOWN) {
                // Being shown is the window's activation, focus or not: a window manager may
                // keep the focus elsewhere, and the animation must play all the same.
                out.push_back(Event::activation());
            }
            break;
        default:
            break;
    }
}
