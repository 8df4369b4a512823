#pragma once

// The events fuzz target's input, which its seed maker writes: the desktop's density and scale,
// then a run of records, each one SDL event or the end of a pump pass. Any bytes read as some
// script; a record cut short by the end of the input is read with zeros.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include <SDL.h>

namespace event_script {

enum Tag : std::uint8_t { Text, KeyDown, ButtonDown, ButtonUp, Motion, Window, Quit, EndOfPass };
inline constexpr int kTags = 8;

struct Script {
    int dpi = 96;            // 1 to 2880
    int pixelsPerPoint = 1;  // 1 to 4
    // Pass 0 holds what arrives before the window is first shown; the form's passes follow.
    std::vector<std::vector<SDL_Event>> passes{{}};
};

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool more() const { return at_ < bytes_.size(); }
    std::uint8_t byte() { return more() ? bytes_[at_++] : 0; }
    std::uint32_t u32() {
        std::uint32_t value = 0;
        for (int shift = 0; shift < 32; shift += 8) value |= std::uint32_t{byte()} << shift;
        return value;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

inline Script decode(std::span<const std::uint8_t> bytes) {
    Reader in(bytes);
    Script script;
    const int dpiLow = in.byte();
    script.dpi = 1 + (dpiLow | in.byte() << 8) % 2880;
    script.pixelsPerPoint = 1 + in.byte() % 4;
    while (in.more()) {
        SDL_Event event{};
        const int tag = in.byte() % kTags;
        switch (tag) {
            case Text: {
                // Up to the whole array, with no zero after it when it is full.
                event.type = SDL_TEXTINPUT;
                const std::size_t length = in.byte() % (sizeof event.text.text + 1);
                for (std::size_t i = 0; i < length; ++i) {
                    event.text.text[i] = static_cast<char>(in.byte());
                }
                break;
            }
            case KeyDown:
                event.type = SDL_KEYDOWN;
                event.key.keysym.sym = static_cast<SDL_Keycode>(in.u32());
                break;
            case ButtonDown:
            case ButtonUp:
                event.type = tag == ButtonDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
                event.button.button = in.byte();
                event.button.clicks = in.byte();
                break;
            case Motion:
                event.type = SDL_MOUSEMOTION;
                event.motion.x = static_cast<Sint32>(in.u32());
                event.motion.y = static_cast<Sint32>(in.u32());
                event.motion.state = in.u32();
                break;
            case Window:
                event.type = SDL_WINDOWEVENT;
                event.window.event = in.byte();
                break;
            case Quit:
                event.type = SDL_QUIT;
                break;
            default:
                script.passes.emplace_back();
                continue;
        }
        script.passes.back().push_back(event);
    }
    return script;
}

// The bytes `decode` reads back as `script`, for the events of the kinds it writes.
inline std::vector<std::uint8_t> encode(const Script& script) {
    const int dpi = script.dpi - 1;
    std::vector<std::uint8_t> out{static_cast<std::uint8_t>(dpi & 0xFF),
                                  static_cast<std::uint8_t>(dpi >> 8),
                                  static_cast<std::uint8_t>(script.pixelsPerPoint - 1)};
    auto u32 = [&out](std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) out.push_back((value >> shift) & 0xFF);
    };
    for (std::size_t pass = 0; pass < script.passes.size(); ++pass) {
        if (pass > 0) out.push_back(EndOfPass);
        for (const SDL_Event& event : script.passes[pass]) {
            switch (event.type) {
                case SDL_TEXTINPUT: {
                    const std::size_t length = strnlen(event.text.text, sizeof event.text.text);
                    out.push_back(Text);
                    out.push_back(static_cast<std::uint8_t>(length));
                    out.insert(out.end(), event.text.text, event.text.text + length);
                    break;
                }
                case SDL_KEYDOWN:
                    out.push_back(KeyDown);
                    u32(static_cast<std::uint32_t>(event.key.keysym.sym));
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP:
                    out.push_back(event.type == SDL_MOUSEBUTTONDOWN ? ButtonDown : ButtonUp);
                    out.push_back(event.button.button);
                    out.push_back(event.button.clicks);
                    break;
                case SDL_MOUSEMOTION:
                    out.push_back(Motion);
                    u32(static_cast<std::uint32_t>(event.motion.x));
                    u32(static_cast<std::uint32_t>(event.motion.y));
                    u32(event.motion.state);
                    break;
                case SDL_WINDOWEVENT:
                    out.push_back(Window);
                    out.push_back(event.window.event);
                    break;
                default:
                    out.push_back(Quit);
                    break;
            }
        }
    }
    return out;
}

}  // namespace event_script
