#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/event.hpp"
#include "engine/frame.hpp"

// The only road between the form and the window system: the form calls it, and it answers
// with events; it never calls the form. The real program's is the SDL window in ui/; the
// tests' plays a script.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // Waits until the window system has something to report, then does as pumpEvents.
    virtual std::vector<Event> waitEvents() = 0;

    // One event-pump pass: repaints what needs it and returns every pending event, in order of
    // arrival. Never waits for input.
    virtual std::vector<Event> pumpEvents() = 0;

    // Makes `picture` the drawing area's picture; it is on screen by the end of the next pass
    // (the very first picture may go on screen at once).
    virtual void setPicture(const Frame* picture) = 0;

    // Spends `idleSteps` idle steps (kIdleStep each) without handling any event.
    virtual void pause(std::uint64_t idleSteps) = 0;

    // The picture the frame holder Image(i + 1) carries, i from 0 to 27; waits until the holder
    // has it. Throws when it can never have it (its frame could not be decoded).
    virtual const Frame* picture(std::size_t i) = 0;
};
