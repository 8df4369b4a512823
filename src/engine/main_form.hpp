#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "engine/animation_state.hpp"
#include "engine/event.hpp"
#include "engine/frame.hpp"

class WindowSystem;

// An arithmetic result that no single-precision number holds; ends the program.
class ArithmeticError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one window object: the animation state, the frame table and the behaviour.
class MainForm : public AnimationState {
public:
    explicit MainForm(WindowSystem& window);

    // Hands the window system's events to their handlers as they come, until one asks to end;
    // the window's first activation runs the loading and the loop from inside its handler.
    void run();

    // Hands one event to its handler.
    void handle(const Event& event);

    // Whether a handler has asked to end the program: nothing is stepped or handled after that.
    bool endRequested() const { return endRequested_; }

    // The first activation runs the loading and the loop, and returns once a handler asks to
    // end; any later call returns at once.
    void Form_Activate();
    std::int16_t stepcycle();  // one cycle-mode step; returns the frame index (the new position)
    std::int16_t stepswing();  // one swing-mode step; returns the frame index, 10..26
    // floor(pauseLength) + 1 idle steps (none if negative), then one pump pass.
    void delay();

    // The handlers: they write state and nothing else.
    void Picture1_KeyPress(std::int16_t code);
    void Picture1_Click();
    void Picture1_DblClick();
    // X, Y in the drawing area's scale; the pace X * 70 * Y in speed mode. Throws
    // ArithmeticError if that does not fit a float.
    void Picture1_MouseMove(float X, float Y);

    // Makes pic(i) the drawing area's picture, i taken on the ring of 28 frames.
    void showpic(int i);

    // Fills pic from the frame holders, shows frame 0, one pump pass per further frame; stops
    // early when a handler asks to end.
    void loadpics();

    std::array<const Frame*, kFrameCount> pic{};  // frame table, filled by loadpics

private:
    // Hands `events` to their handlers in order, none after an end request.
    void handleAll(const std::vector<Event>& events);

    WindowSystem& window_;
    bool activated_ = false;
    bool endRequested_ = false;
};
