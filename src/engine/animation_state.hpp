#pragma once

#include <cstdint>

// The numbers through which the loop and the handlers talk to each other.
// Everything starts at 0; the activation sets n = 1 and k = 1000000.
struct AnimationState {
    float k = 0;            // pause length: floor(k) + 1 idle steps, none when negative
    std::int16_t l = 0;     // position: the frame in cycle mode, 0..8 (+18) in swing mode
    std::int16_t n = 0;     // command code: -2, -1, 0, 1, 2, 3
    std::int16_t m = 0;     // 1 while running backward
    std::int16_t mm = 0;    // 1 while running forward after a forward command
    std::int16_t cont = 0;  // play mode: 1 swing, anything else cycle
    std::int16_t nm = 0;    // pointer mode: 0 speed, 1 scrub
    std::int16_t n1 = 0;    // n saved on entering scrub mode
    std::int16_t mm1 = 0;   // mm saved on entering scrub mode
    std::int16_t m1 = 0;    // m saved on entering scrub mode
    float yyy = 0;          // Y of the last motion seen in scrub mode
};
