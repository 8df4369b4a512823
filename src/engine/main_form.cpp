#include "engine/main_form.hpp"

MainForm::MainForm(WindowSystem& window, FrameHolders& holders)
    : window_(window), holders_(holders) {}
