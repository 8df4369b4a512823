#pragma once

#include <cstdint>

// The character ESC types, which ends the program.
inline constexpr std::int16_t kEscapeCharacter = 27;

// What the window system reports to the form: one flat struct, each field valid in the kinds
// named beside it.
struct Event {
    enum class Kind : std::uint8_t {
        Character,     // a character typed into the drawing area: `character`
        Click,         // a click in the drawing area
        DoubleClick,   // the second press of a double-click, whose first press came as a Click
        Motion,        // the pointer moved over the drawing area: `x`, `y`
        Activation,    // the window became active
        CloseRequest,  // the window system asks the program to end
    };

    Kind kind = Kind::Activation;
    std::int16_t character = 0;  // Character: its 16-bit code
    float x = 0;                 // Motion: the pointer in the drawing area's scale
    float y = 0;

    static Event typed(std::int16_t code) { return {Kind::Character, code, 0, 0}; }
    static Event click() { return {Kind::Click, 0, 0, 0}; }
    static Event doubleClick() { return {Kind::DoubleClick, 0, 0, 0}; }
    static Event motion(float x, float y) { return {Kind::Motion, 0, x, y}; }
    static Event activation() { return {Kind::Activation, 0, 0, 0}; }
    static Event closeRequest() { return {Kind::CloseRequest, 0, 0, 0}; }
};
