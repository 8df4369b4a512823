#pragma once

#include <cstdint>

class MainForm;
struct Frame;

// The only road between the form and the window system. The real program
// drives it with the platform layer in ui/; the tests drive it with a script.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // One event-pump pass: hands every pending event to the form's handlers in
    // order of arrival, repaints what needs it, and returns. Never waits for input.
    virtual void pumpEvents(MainForm& form) = 0;

    // Makes `picture` the drawing area's picture; it is on screen by the end of the next pass
    // (the very first picture may go on screen at once).
    virtual void setPicture(const Frame* picture) = 0;

    // Ends the whole program at once; control never comes back to the caller.
    [[noreturn]] virtual void endProgram() = 0;

    // Spends `idleSteps` idle steps (kIdleStep each) without handling any event.
    virtual void pause(std::uint64_t idleSteps) = 0;
};
