#pragma once

#include <string>
#include <vector>

#include "frame_support/picture.hpp"

// One program whose launch is traced: its name in the table, its command line and the picture
// its window is to show.
struct TracedProgram {
    std::string name;
    std::vector<std::string> command;
    const Picture* picture = nullptr;
};

// Launches each program `rounds` times in turn on `display` with the phase tracer `tracer`
// preloaded, watching each launch to its picture on screen, and prints for each program the
// steps its launches reached in the order they reached them: medians of the time from the fork,
// of the phase that ends there and of the X requests, replies waited for and event waits in it.
void printLaunchPhases(const std::string& display, const std::string& tracer,
                       const std::vector<TracedProgram>& programs, int rounds);
