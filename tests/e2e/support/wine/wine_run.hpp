#pragma once

#include <filesystem>

// What a run of the Windows build's end-to-end tests works on, named on its command line.
struct WineRun {
    std::filesystem::path player;     // quandelmirot.exe as built
    std::filesystem::path installer;  // the NSIS installer
    std::filesystem::path zip;        // the portable zip
    std::filesystem::path objdump;    // the Windows tool chain's objdump, which reads the exe
    std::filesystem::path work;       // the run's folder, under the Windows build folder

    // The fresh Wine prefix of the run, which each test copies.
    std::filesystem::path freshPrefix() const { return work / "fresh-prefix"; }
    // The folder of the running test's own, named after it.
    std::filesystem::path testFolder() const;

    // The run's settings, once main has read them; throws std::logic_error before.
    static const WineRun& current();
    // Reads --player=, --installer=, --zip=, --objdump= and --work= (what GoogleTest left of the
    // command line) as the run's settings, each path made absolute. Throws std::invalid_argument
    // naming what is missing or unknown, or a file that is not there.
    static void readCommandLine(int argc, char** argv);
};
