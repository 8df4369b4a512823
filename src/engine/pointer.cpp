/*
 * Turns mouse input into animation state: a click flips nm between 0 and 1, and nm decides whether
 * a move sets the pace k or the command n.
 */
#include <cmath>
#include <limits>
#include <string>

#include "engine/main_form.hpp"
#include "engine/window_system.hpp"

namespace {

// Doubles from here up round to infinity as a float: the largest float plus
// half of its last place.
constexpr double kFloatOverflow = static_cast<double>(std::numeric_limits<float>::max()) + 0x1p103;

std::string describe(float X, float Y) {
    return "X = " + std::to_string(X) + ", Y = " + std::to_string(Y);
}

}  // namespace

void MainForm::Picture1_Click() {
    if (nm == 0) {
        n1 = n;
        mm1 = mm;
        m1 = m;
    }
    // The test above sees the old nm, the one below the new, so a click either saves n, mm and m
    // or restores them; k is left alone.
    nm = static_cast<std::int16_t>((nm + 1) % 2);
    if (nm == 0) {
        n = n1;
        mm = mm1;
        m = m1;
    }
}

void MainForm::Picture1_DblClick() { window_.endProgram(); }

void MainForm::Picture1_MouseMove(std::int16_t /*button*/, std::int16_t /*shift*/, float X,
                                  float Y) {
    if (nm == 0) {
        const double product = static_cast<double>(X) * 70.0 * static_cast<double>(Y);
        // NaN, as from zero times infinity, would pass the overflow test below, where it compares
        // false.
        if (std::isnan(product)) {
            throw ArithmeticError("invalid operation in pace X * 70 * Y (" + describe(X, Y) + ")");
        }
        if (std::fabs(product) >= kFloatOverflow) {
            throw ArithmeticError("overflow in pace X * 70 * Y (" + describe(X, Y) + ")");
        }
        k = static_cast<float>(product);
    }
    if (nm != 0) {
        k = 10000;
        // An equal Y counts as larger: after 100, another 100 gives 2 and 99 gives -2.
        n = Y >= yyy ? 2 : -2;
        yyy = Y;
    }
}
