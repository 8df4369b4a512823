#include "engine/main_form.hpp"
#include "engine/pause.hpp"
#include "engine/window_system.hpp"

void MainForm::Form_Activate() {
    // The window system reports every activation; only the first one starts the loop.
    if (activated_) {
        return;
    }
    activated_ = true;

    loadpics();
    n = 1;
    k = 1000000;
    for (;;) {
        const int i = cont == 1 ? stepswing() : stepcycle();
        showpic(i);
        delay();
    }
}

void MainForm::delay() {
    window_.pause(idleStepsFor(k));
    window_.pumpEvents(*this);
}
