/*
 * Shows the first picture before fetching the rest, pumping events after each of those.
 */
#include "engine/main_form.hpp"
#include "engine/window_system.hpp"

void MainForm::loadpics() {
    pic[0] = holders_.picture(0);
    showpic(0);
    for (std::size_t i = 1; i < pic.size(); ++i) {
        pic[i] = holders_.picture(i);
        window_.pumpEvents(*this);
    }
}
