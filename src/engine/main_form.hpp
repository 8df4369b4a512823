#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>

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
    MainForm(WindowSystem& window, FrameHolders& holders);

    // First activation runs the loading and the endless loop; any
    // later call returns at once.
    void Form_Activate();
    std::int16_t stepcycle();  // one cycle-mode step; returns the frame index (the new l)
    std::int16_t stepswing();  // one swing-mode step; returns the frame index, 10..26
    void delay();              // floor(k) + 1 idle steps (none if k < 0), then one pump pass

    // Hands one event of a pump pass to its handler.
    void handle(const Event& event);

    // The handlers: run only inside a pump pass; they write state and nothing else.
    void Picture1_KeyPress(std::int16_t code);
    void Picture1_Click();
    void Picture1_DblClick();
    // X, Y in the drawing area's scale. Throws ArithmeticError if X * 70 * Y
    // does not fit a float.
    void Picture1_MouseMove(std::int16_t button, std::int16_t shift, float X, float Y);

    // Makes pic(i) the drawing area's picture, i taken on the ring of 28 frames.
    void showpic(int i);

    // Fills pic from the holders, shows frame 0, one pump pass per further frame.
    void loadpics();

    std::array<const Frame*, kFrameCount> pic{};  // frame table, filled by loadpics

private:
    WindowSystem& window_;
    FrameHolders& holders_;
    bool activated_ = false;
};
