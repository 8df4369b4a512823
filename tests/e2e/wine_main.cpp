// e2e_wine_tests --player=<exe> --installer=<setup.exe> --zip=<zip> --work=<folder>: the Windows
// build under Wine on private X servers. Makes a fresh Wine prefix in the work folder first,
// which every test copies.

#include <chrono>
#include <cstdio>
#include <exception>

#include <gtest/gtest.h>

#include "wine_prefix.hpp"
#include "wine_run.hpp"

namespace {

// Made for the run, and removed after it: it is as large as Windows' own system folder.
class FreshPrefix : public ::testing::Environment {
public:
    void SetUp() override {
        const auto start = std::chrono::steady_clock::now();
        try {
            makeFreshWinePrefix(WineRun::current().freshPrefix());
        } catch (const std::exception& e) {
            FAIL() << e.what();  // and no test runs
        }
        std::printf(
            "a fresh Wine prefix took %.1f s\n",
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }

    // Through the mark's check too: when SetUp refused a folder that was not the tests', that
    // folder is still there.
    void TearDown() override {
        try {
            removeTestPrefix(WineRun::current().freshPrefix());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "e2e_wine_tests: %s\n", e.what());
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    try {
        WineRun::readCommandLine(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "e2e_wine_tests: %s\n", e.what());
        return 2;
    }
    ::testing::AddGlobalTestEnvironment(new FreshPrefix);
    return RUN_ALL_TESTS();
}
