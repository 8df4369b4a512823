/*
 * Turns the command line into one checked set of paths and holds it for the rest of the process.
 * The paths are parsed into a local object and stored only once complete, so reading has to come
 * before the first request for the current settings, which otherwise throws. A test's folder name
 * comes from GoogleTest's record of the running test.
 */
#include "wine_run.hpp"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

namespace {

std::optional<WineRun>& settings() {
    static std::optional<WineRun> run;
    return run;
}

}  // namespace

std::filesystem::path WineRun::testFolder() const {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test == nullptr ? "outside-a-test"
                                       : std::string(test->test_suite_name()) + "." + test->name();
    // A slash would split the name into nested folders: Suite/Name.Case/0 becomes
    // Suite-Name.Case-0.
    for (char& c : name) {
        if (c == '/') c = '-';  // parameterised tests: Suite/Name/Param
    }
    return work / name;
}

const WineRun& WineRun::current() {
    if (!settings()) {
        throw std::logic_error("the run's settings were not read");
    }
    return *settings();
}

void WineRun::readCommandLine(int argc, char** argv) {
    WineRun run;
    const std::pair<std::string_view, std::filesystem::path*> options[] = {
        {"--player=", &run.player},   {"--installer=", &run.installer}, {"--zip=", &run.zip},
        {"--objdump=", &run.objdump}, {"--work=", &run.work},
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        bool known = false;
        for (const auto& [name, path] : options) {
            if (arg.substr(0, name.size()) == name) {
                *path = std::filesystem::absolute(std::filesystem::path(arg.substr(name.size())));
                known = true;
            }
        }
        if (!known) {
            throw std::invalid_argument("unknown argument: " + std::string(arg));
        }
    }
    for (const auto& [name, path] : options) {
        if (path->empty()) {
            throw std::invalid_argument("missing " + std::string(name) + "...");
        }
        // The work folder need not exist yet; the other four paths must already be regular files.
        if (path != &run.work && !std::filesystem::is_regular_file(*path)) {
            throw std::invalid_argument(std::string(name) + path->string() + ": no such file");
        }
    }
    // Reached only after every check, so a throw leaves the earlier settings as they were.
    settings() = run;
}
