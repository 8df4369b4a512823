#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "engine/event.hpp"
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

// Pass numbers count every event-pump pass from 1: passes 1 to 27 are made
// while the frames load, pass 27 + s ends the pause after loop step s.
inline int loadingPass(int i) { return i; }
inline int afterStep(int s) { return 27 + s; }

// A window system without a window: returns prepared events in given passes, records what the
// screen would show, counts idle steps without sleeping. After the events of its last pass it
// asks the form to end, as a closed window does. It never calls the form.
class ScriptedWindowSystem : public WindowSystem {
public:
    explicit ScriptedWindowSystem(int lastPass) : lastPass_(lastPass) {}

    // Events returned, in this order, in pass number `pass`.
    void at(int pass, std::vector<Event> events) {
        auto& batch = script_[pass];
        batch.insert(batch.end(), events.begin(), events.end());
    }

    std::vector<Event> waitEvents() override { return pumpEvents(); }

    std::vector<Event> pumpEvents() override {
        ++passes;
        std::vector<Event> events;
        if (auto it = script_.find(passes); it != script_.end()) {
            events = it->second;
        }
        if (passes >= lastPass_) {
            finished = true;
            events.push_back(Event::closeRequest());
        }
        return events;
    }

    void present() override { onScreen.push_back(current_); }

    void setFrame(const Frame* frame) override {
        current_ = frame;
        handed.push_back(frame);
    }

    void pause(std::uint64_t idleSteps) override { pauses.push_back(idleSteps); }

    const Frame* frame(std::size_t i) override {
        taken.push_back(static_cast<int>(i));
        return &frames[i];
    }

    int passes = 0;
    bool finished = false;               // the last pass has been made
    std::vector<const Frame*> handed;    // every frame handed to the drawing area
    std::vector<const Frame*> onScreen;  // the frame on screen after each pass's presenting
    std::vector<std::uint64_t> pauses;   // idle steps of every pause
    std::array<Frame, kFrameCount> frames = [] {
        std::array<Frame, kFrameCount> all{};
        for (std::size_t i = 0; i < all.size(); ++i) all[i].index = static_cast<int>(i);
        return all;
    }();                     // 28 distinct stand-in frames
    std::vector<int> taken;  // holder indices in the order their frames were taken

private:
    int lastPass_;
    std::map<int, std::vector<Event>> script_;
    const Frame* current_ = nullptr;
};
