// Feeds the form arbitrary SDL events through the player's own translation, in pump passes of a
// scripted window system, from before the window is first shown. After every event the animation
// state must keep the ranges the loop and the handlers rely on; every frame handed to the
// drawing area must be one of the 28. Besides the sanitizers' reports, a broken promise ends
// the run.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "engine/main_form.hpp"
#include "event_script.hpp"
#include "session.hpp"
#include "ui/screen_density.hpp"
#include "ui/sdl_events.hpp"

namespace {

void require(bool holds, const char* promise) {
    if (holds) return;
    std::fprintf(stderr, "broken promise: %s\n", promise);
    std::abort();
}

bool isFlag(std::int16_t value) { return value == 0 || value == 1; }

void checkState(const MainForm& form) {
    require(form.n >= -2 && form.n <= 3, "the command code is one of -2 to 3");
    require(isFlag(form.m) && isFlag(form.mm), "the direction flags are 0 or 1");
    require(!(form.m == 1 && form.mm == 1), "never backward and forward at once");
    require(form.n != 0 || (form.m == 0 && form.mm == 0), "stopped means no direction");
    require(form.l >= -8 && form.l <= 27, "the position lies from -8 to 27");
    require(isFlag(form.cont) && isFlag(form.nm), "the modes are 0 or 1");
    require(form.n1 >= -2 && form.n1 <= 3 && isFlag(form.m1) && isFlag(form.mm1),
            "the saved motion is a motion");
    require(!std::isnan(form.k) && !std::isnan(form.yyy), "the pace and the last Y are numbers");
}

// The drawing area of the program's window at `dpi`: 9645 x 11520 units from the client area's
// top-left corner, its scale 14.8828... units across and 29.84375 down.
CoordinateScale drawingAreaScale(int dpi) {
    return CoordinateScale{0,
                           0,
                           unitsToPixels(9645, dpi),
                           unitsToPixels(11520, dpi),
                           14.882801055908203125,
                           29.84375,
                           0.0,
                           0.0};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const event_script::Script script = event_script::decode({data, size});
    const PointerMapping pointer{drawingAreaScale(script.dpi), script.pixelsPerPoint};
    auto translated = [&pointer](const std::vector<SDL_Event>& events) {
        std::vector<Event> out;
        for (const SDL_Event& event : events) translateEvent(event, pointer, out);
        return out;
    };

    // Every pass of the script, and a few more so that its last commands reach a step.
    const int lastPass = static_cast<int>(script.passes.size()) + 3;
    Session session(lastPass);
    for (int pass = 1; pass < static_cast<int>(script.passes.size()); ++pass) {
        session.window.at(pass, translated(script.passes[static_cast<std::size_t>(pass)]));
    }
    session.window.afterEvent = checkState;
    try {
        // What arrives before the window is shown goes to the handlers as it comes; the window
        // is shown in the end whatever came before.
        std::vector<Event> before = translated(script.passes.front());
        before.push_back(Event::activation());
        for (const Event& event : before) {
            session.form->handle(event);
            checkState(*session.form);
        }
    } catch (const ScriptFinished&) {
    } catch (const ProgramEnded&) {
    }
    for (int frame : session.indices(session.window.handed)) {
        require(frame >= 0 && frame < kFrameCount, "every frame shown is one of the 28");
    }
    return 0;
}
