#include "engine/main_form.hpp"

#include "engine/window_system.hpp"

MainForm::MainForm(WindowSystem& window, FrameHolders& holders)
    : window_(window), holders_(holders) {}

void MainForm::handle(const Event& event) {
    switch (event.kind) {
        case Event::Kind::Character:
            Picture1_KeyPress(event.character);
            break;
        case Event::Kind::Click:
            Picture1_Click();
            break;
        case Event::Kind::DoubleClick:
            Picture1_DblClick();
            break;
        case Event::Kind::Motion:
            Picture1_MouseMove(0, 0, event.x, event.y);
            break;
        case Event::Kind::Activation:
            Form_Activate();
            break;
        case Event::Kind::CloseRequest:
            window_.endProgram();
    }
}
