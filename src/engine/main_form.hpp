#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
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

// The one window object: the animation state, the frame table and the behaviour. It never
// waits and never runs a pass itself: a driver (engine/driver.hpp) runs its turns, in this
// order, each turn's pass ending with the handlers of its events:
//   before the first activation:  wait for events, handle them (Form_Activate starts the loading);
//   27 loading turns:             loadpics (the next holder's frame, frame 0 shown first), pass;
//   every later turn:             stepcycle or stepswing, showpic, the pause, pass.
// The first playing turn gives the command and the pace their values at activation first.
class MainForm : public AnimationState {
public:
    explicit MainForm(WindowSystem& window);

    // Called after each event a pass hands to its handler.
    using EventWatcher = std::function<void(const MainForm&)>;

    // Hands the events of one pass to their handlers in order, none after an end request. The
    // first activation starts the loading: events after it in the same pass wait for the next
    // pass, which the loading makes.
    void handlePass(const std::vector<Event>& events, const EventWatcher& watcher = {});

    // Hands one event to its handler.
    void handle(const Event& event);

    // Whether the first activation has come: until then nothing is loaded or stepped, and the
    // driver waits for events.
    bool activated() const { return activated_; }
    // Whether the frame table is still being filled.
    bool stillLoading() const { return activated_ && loaded_ < frameTable.size(); }

    // Whether a handler has asked to end the program: nothing is stepped or handled after that.
    bool endRequested() const { return endRequested_; }

    // The form's part of one turn after the activation, before its pass: a loading turn, or one
    // step of the animation with its frame shown. The idle steps to spend before the pass;
    // nullopt for a loading turn, whose pass follows at once.
    std::optional<std::uint64_t> turn();

    // The handler of the window's activation: the first one starts the loading, later ones do
    // nothing.
    void Form_Activate();
    std::int16_t stepcycle();  // one cycle-mode step; returns the frame index (the new position)
    std::int16_t stepswing();  // one swing-mode step; returns the frame index, 10..26

    // The handlers: they write state and nothing else.
    void Picture1_KeyPress(std::int16_t code);
    void Picture1_Click();
    void Picture1_DblClick();
    // X, Y in the drawing area's scale; the pace X * 70 * Y in speed mode. Throws
    // ArithmeticError if that does not fit a float.
    void Picture1_MouseMove(float X, float Y);

    // Makes frameTable[i] the drawing area's frame, i taken on the ring of 28 frames.
    void showpic(int i);

    // One loading turn: takes the next holder's frame into the table; the first one takes
    // frame 0 as well and shows it.
    void loadpics();

    std::array<const Frame*, kFrameCount> frameTable{};  // filled by loadpics

private:
    WindowSystem& window_;
    bool activated_ = false;
    bool endRequested_ = false;
    bool playing_ = false;     // the command and the pace have their values at activation
    std::size_t loaded_ = 0;   // entries of frameTable filled so far
    std::vector<Event> held_;  // events that came after the activation, for the next pass
};
