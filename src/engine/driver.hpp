#pragma once

#include <functional>

#include "engine/main_form.hpp"

class WindowSystem;

// Runs the form's turns on a window system until a handler asks to end. One turn: the form's
// part (a loading turn, or a step with its frame shown), the pause it asks for, then one pass:
// the window system's events, the drawing area presented, the events handled. Before the first
// activation a turn only waits for events and handles them. The only waits are the window
// system's pause and, before the activation, its wait for events; a driver that may not block (a
// browser's frame callback) runs the same turns through MainForm itself.
class Driver {
public:
    Driver(MainForm& form, WindowSystem& window) : form_(form), window_(window) {}

    // Runs turns until the end is requested, then returns.
    void run();

    // One turn; false once the end is requested.
    bool turn();

    // Watchers for the tests: after each event a pass hands to the form, and after the handlers
    // of each pass.
    MainForm::EventWatcher afterEvent;
    std::function<void(const MainForm&)> afterPass;

private:
    MainForm& form_;
    WindowSystem& window_;
};
