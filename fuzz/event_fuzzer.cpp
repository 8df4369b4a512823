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

#include "description/window_description.hpp"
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
    require(form.command >= -2 && form.command <= 3, "the command code is one of -2 to 3");
    require(isFlag(form.runningBackward) && isFlag(form.forwardCommanded),
            "the direction flags are 0 or 1");
    require(!(form.runningBackward == 1 && form.forwardCommanded == 1),
            "never backward and forward at once");
    require(form.command != 0 || (form.runningBackward == 0 && form.forwardCommanded == 0),
            "stopped means no direction");
    require(form.position >= -8 && form.position <= 27, "the position lies from -8 to 27");
    require(isFlag(form.playMode) && isFlag(form.pointerMode), "the modes are 0 or 1");
    require(form.savedCommand >= -2 && form.savedCommand <= 3 &&
                isFlag(form.savedRunningBackward) && isFlag(form.savedForwardCommanded),
            "the saved motion is a motion");
    require(!std::isnan(form.pauseLength) && !std::isnan(form.lastScrubY),
            "the pace and the last Y are numbers");
}

// The program's window as its stream describes it: a client area of 9645 x 7260 units, the
// drawing area 9645 x 11520 units from its top-left corner, the scale 14.8828... units across
// and 29.84375 down.
WindowDescription programWindow() {
    WindowDescription window;
    window.clientWidth = 9645;
    window.clientHeight = 7260;
    window.drawingArea = {0, 0, 9645, 11520};
    window.scaleWidth = 14.882801055908203125f;
    window.scaleHeight = 29.84375f;
    return window;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const event_script::Script script = event_script::decode({data, size});
    static const WindowDescription window = programWindow();
    const PointerMapping pointer{layOut(window, script.dpi).scale, script.pixelsPerPoint};
    auto translated = [&pointer](const std::vector<SDL_Event>& events) {
        std::vector<Event> out;
        for (const SDL_Event& event : events) translateEvent(event, pointer, out);
        return out;
    };

    // The form's run waits for the window's first events, then makes the loading's and the
    // loop's passes: the script's passes from 1 on, and a few more so that its last commands
    // reach a step. The window is shown in the end, whatever came before.
    const int lastPass = static_cast<int>(script.passes.size()) + 3;
    Session session(lastPass);
    std::vector<Event> first = translated(script.passes.front());
    first.push_back(Event::activation());
    session.window.at(1, first);
    for (std::size_t pass = 1; pass < script.passes.size(); ++pass) {
        session.window.at(static_cast<int>(pass) + 1, translated(script.passes[pass]));
    }
    session.driver.afterEvent = checkState;
    session.driver.run();
    for (int frame : session.indices(session.window.handed)) {
        require(frame >= 0 && frame < kFrameCount, "every frame shown is one of the 28");
    }
    return 0;
}
