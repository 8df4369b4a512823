// Feeds the form arbitrary SDL events through the player's own translation, in pump passes of a
// scripted window system, from before the window is first shown. After every event the animation
// state must keep the ranges the loop and the handlers rely on; every frame handed to the
// drawing area must be one of the 28. Besides the sanitizers' reports, a broken promise ends
// the run.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "description/window_description.hpp"
#include "engine/main_form.hpp"
#include "event_script.hpp"
#include "session.hpp"
#include "state_invariants.hpp"
#include "ui/screen_density.hpp"
#include "ui/sdl_events.hpp"

namespace {

void require(bool holds, const char* promise) {
    if (holds) return;
    std::fprintf(stderr, "broken promise: %s\n", promise);
    std::abort();
}

void checkState(const MainForm& form) {
    const std::string_view broken = brokenPromise(form);
    if (broken.empty()) return;
    std::fprintf(stderr, "broken promise: %.*s; %s\n", static_cast<int>(broken.size()),
                 broken.data(), describeState(form).c_str());
    std::abort();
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
