#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "engine/event.hpp"
#include "engine/main_form.hpp"
#include "engine/window_system.hpp"

// The events a script is written in, each the form's own event.
struct KeyPress {
    std::int16_t code;
    operator Event() const { return Event::typed(code); }
};
struct Click {
    operator Event() const { return Event::click(); }
};
struct DblClick {
    operator Event() const { return Event::doubleClick(); }
};
struct MouseMove {
    float X;
    float Y;
    operator Event() const { return Event::motion(X, Y); }
};
struct Activate {  // the window system reporting another activation
    operator Event() const { return Event::activation(); }
};

// Thrown by endProgram: the program has ended.
struct ProgramEnded {};
// Thrown when the script has run all the passes it was given.
struct ScriptFinished {};

// Pass numbers count every event-pump pass from 1: passes 1 to 27 are made
// while the frames load, pass 27 + s ends the pause after loop step s.
inline int loadingPass(int i) { return i; }
inline int afterStep(int s) { return 27 + s; }

// A window system without a window: delivers prepared events in given passes,
// records what the screen would show, counts idle steps without sleeping.
class ScriptedWindowSystem : public WindowSystem {
public:
    explicit ScriptedWindowSystem(int lastPass) : lastPass_(lastPass) {}

    // Events delivered, in this order, in pass number `pass`.
    void at(int pass, std::vector<Event> events) {
        auto& batch = script_[pass];
        batch.insert(batch.end(), events.begin(), events.end());
    }

    // Called after the handlers of every pass, while the loop is between steps.
    std::function<void(const MainForm&)> afterHandlers;
    // Called after every event a pass hands to the form.
    std::function<void(const MainForm&)> afterEvent;

    void pumpEvents(MainForm& form) override {
        ++passes;
        if (auto it = script_.find(passes); it != script_.end()) {
            for (const Event& event : it->second) {
                form.handle(event);
                if (afterEvent) {
                    afterEvent(form);
                }
            }
        }
        if (afterHandlers) {
            afterHandlers(form);
        }
        onScreen.push_back(current_);
        if (passes >= lastPass_) {
            throw ScriptFinished{};
        }
    }

    void setPicture(const Frame* picture) override {
        current_ = picture;
        handed.push_back(picture);
    }

    [[noreturn]] void endProgram() override {
        ended = true;
        throw ProgramEnded{};
    }

    void pause(std::uint64_t idleSteps) override { pauses.push_back(idleSteps); }

    int passes = 0;
    bool ended = false;
    std::vector<const Frame*> handed;    // every picture handed to the drawing area
    std::vector<const Frame*> onScreen;  // the picture on screen after each completed pass
    std::vector<std::uint64_t> pauses;   // idle steps of every pause

private:
    int lastPass_;
    std::map<int, std::vector<Event>> script_;
    const Frame* current_ = nullptr;
};
