#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/event.hpp"
#include "engine/frame.hpp"

// The only road between the engine and the window system: the form and its driver call it, and
// it answers with events; it never calls either. The real program's is the SDL window in ui/;
// the tests' plays a script.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // Waits until the window system has something to report, then does as pumpEvents.
    virtual std::vector<Event> waitEvents() = 0;

    // The events of one pass: every pending event, in order of arrival. Never waits for input.
    virtual std::vector<Event> pumpEvents() = 0;

    // Puts the drawing area's frame on screen where it changed, or the window lost what it
    // showed, since it was last put there; the pass's repainting.
    virtual void present() = 0;

    // Makes `frame`, a handle frame() gave out, the drawing area's frame; it is on screen once
    // presented (the very first one may go on screen at once).
    virtual void setFrame(const Frame* frame) = 0;

    // Spends `idleSteps` idle steps (kIdleStep each) without handling any event.
    virtual void pause(std::uint64_t idleSteps) = 0;

    // The handle of the frame the holder Image(i + 1) carries, i from 0 to 27; waits until the
    // holder has it. Throws when it can never have it (its frame could not be decoded).
    virtual const Frame* frame(std::size_t i) = 0;
};
