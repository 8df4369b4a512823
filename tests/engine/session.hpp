#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "engine/driver.hpp"
#include "engine/main_form.hpp"
#include "scripted_window_system.hpp"

inline KeyPress key(char c) { return KeyPress{static_cast<std::int16_t>(c)}; }
inline constexpr KeyPress kEsc{27};

// Input for one pass: (pass number, events in order of arrival).
using Script = std::vector<std::pair<int, std::vector<Event>>>;

// A form with 28 distinct stand-in frames on the scripted window system,
// run from its first activation until the script or the program ends.
class Session {
public:
    explicit Session(int lastPass)
        : window(lastPass), form(std::make_unique<MainForm>(window)), driver(*form, window) {}

    // Runs `steps` loop steps (each with the pass that ends its pause) unless the program ends
    // first.
    static std::unique_ptr<Session> run(const Script& script, int steps) {
        auto session = std::make_unique<Session>(afterStep(steps));
        for (const auto& [pass, events] : script) {
            session->window.at(pass, events);
        }
        session->activate();
        return session;
    }

    // The first activation, then the driver's turns until the end.
    void activate() {
        form->Form_Activate();
        driver.run();
    }

    // The whole loading at once, with no pass: for tests of a step on the filled table.
    void loadAll() {
        form->Form_Activate();
        while (form->stillLoading()) form->turn();
    }

    // Whether a handler ended the program before the script ran out.
    bool ended() const { return form->endRequested() && !window.finished; }

    // Frame index of a picture handed to the screen, -1 for none.
    int indexOf(const Frame* picture) const {
        for (std::size_t i = 0; i < window.frames.size(); ++i) {
            if (picture == &window.frames[i]) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    std::vector<int> indices(const std::vector<const Frame*>& pictures) const {
        std::vector<int> out;
        for (const Frame* p : pictures) {
            out.push_back(indexOf(p));
        }
        return out;
    }

    // Frames handed to the screen by the loop steps, loading's frame 0 left out.
    std::vector<int> stepFrames() const {
        auto all = indices(window.handed);
        return {all.begin() + (all.empty() ? 0 : 1), all.end()};
    }

    ScriptedWindowSystem window;
    std::unique_ptr<MainForm> form;
    Driver driver;  // its watchers see the form between events and passes
};
