#include "engine/main_form.hpp"

// Every test below sees what the earlier ones left; none is an alternative to
// another. `%` truncates towards zero, which the swing mode relies on to reach
// frames 10 to 17 from negative positions.

std::int16_t MainForm::stepcycle() {
    if (n == -1) {
        l = static_cast<std::int16_t>((l + kFrameCount - 5) % kFrameCount);
        mm = 0;
        m = 1;
        n = 1;
    }
    if (n == 3) {
        l = static_cast<std::int16_t>((l + 1) % kFrameCount);
        m = 0;
        mm = 1;
        n = 1;
    }
    if (n == -2) {
        l = static_cast<std::int16_t>((l + kFrameCount - 1 + m + mm) % kFrameCount);
        mm = 0;
        m = 0;
        n = 0;
    }
    if (n == 2) {
        l = static_cast<std::int16_t>((l + 1 - m - mm) % kFrameCount);
        mm = 0;
        m = 0;
        n = 0;
    }
    if (n != 0 && m == 0) {
        l = static_cast<std::int16_t>((l + n) % kFrameCount);
    }
    if (m == 1) {
        l = static_cast<std::int16_t>((l + kFrameCount - 1) % kFrameCount);
    }
    return l;
}

std::int16_t MainForm::stepswing() {
    if (n == -1) {
        l = static_cast<std::int16_t>((l + 8) % 9);
        mm = 0;
        m = 1;
        n = 1;
    }
    if (n == 3) {
        l = static_cast<std::int16_t>((l + 1) % 9);
        m = 0;
        mm = 1;
        n = 1;
    }
    if (n != 0 && m == 0) {
        l = static_cast<std::int16_t>((l + n) % 9);
    }
    if (m == 1) {
        l = static_cast<std::int16_t>((l + 8) % 9);
    }
    if (l > 8) {
        l = 8;
    }
    const auto frame = static_cast<std::int16_t>(l + 18);
    // Reverse at the ends by writing the ordinary command codes, so a key
    // pressed in the following pause replaces the reversal.
    if (l == 8) {
        l = 9;
        n = -1;
    }
    if (l == 0) {
        l = -1;
        n = 3;
    }
    return frame;
}
