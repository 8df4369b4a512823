#include "engine/main_form.hpp"
#include "engine/window_system.hpp"

// Cycle mode can step to -8..-1 after a switch from swing mode; such an index
// is taken on the ring of frames (-1 is frame 27), where the following steps
// continue anyway, so no index ever reads outside the table.
void MainForm::showpic(int i) {
    const int index = ((i % kFrameCount) + kFrameCount) % kFrameCount;
    window_.setPicture(pic[static_cast<std::size_t>(index)]);
}
