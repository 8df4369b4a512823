#include "engine/main_form.hpp"
#include "engine/window_system.hpp"

// The six tests run in order, not as alternatives; the characters differ, so
// at most one of tests 2 to 6 matches.
void MainForm::Picture1_KeyPress(std::int16_t code) {
    if (code == 27) {
        window_.endProgram();
    }
    if (code == '-') {
        n = -1;
    }
    if (code == '+' || code == ',') {
        n = 3;
    }
    if (code == '/') {
        n = -2;
    }
    if (code == '*' || code == '.') {
        n = 2;
    }
    if (code == ' ') {
        cont = static_cast<std::int16_t>((cont + 1) % 2);
    }
}
