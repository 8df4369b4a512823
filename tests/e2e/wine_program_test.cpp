// The Windows program as Explorer and a console meet it: a window program that needs no library
// beside the system's own and carries its icon, version and density manifest; and its command
// line under Wine, answering into the output it was given and failing without a message box
// where someone reads its errors.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "test_files.hpp"
#include "wine_fixture.hpp"

namespace {

// What `objdump -p` says of the program's headers, imports and resources.
std::string programHeaders() {
    const ToolResult r =
        runTool({WineRun::current().objdump.string(), "-p", WineRun::current().player.string()}, "",
                kDeadline);
    if (!r.ok()) {
        throw std::runtime_error("objdump -p: " + describeWaitStatus(r.status));
    }
    return r.out;
}

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

TEST(WindowsProgram, IsAWindowProgramNeedingOnlySystemLibrariesWithItsResources) {
    const std::string headers = programHeaders();
    // Started from Explorer, it opens no console window beside its own.
    EXPECT_NE(headers.find("Subsystem\t\t00000002\t(Windows GUI)"), std::string::npos)
        << "not a window program";

    // A copy alone in a folder runs: every library it names comes with every Windows.
    const std::set<std::string> systemLibraries{
        "advapi32.dll", "gdi32.dll",    "imm32.dll",   "kernel32.dll", "msvcrt.dll",  "ole32.dll",
        "oleaut32.dll", "setupapi.dll", "shell32.dll", "user32.dll",   "version.dll", "winmm.dll"};
    std::set<std::string> imported;
    const std::string importLine = "\tDLL Name: ";
    std::istringstream listing(headers);
    for (std::string line; std::getline(listing, line);) {
        if (!line.starts_with(importLine)) continue;
        std::string name = line.substr(importLine.size());
        name.erase(name.find_last_not_of(" \t") + 1);
        imported.insert(lowerCase(name));
    }
    EXPECT_TRUE(imported.contains("kernel32.dll")) << "no imports read from objdump's listing";
    for (const std::string& library : imported) {
        EXPECT_TRUE(systemLibraries.contains(library)) << library << " is no system library";
    }

    // The resource types at the top of the resource tree: Explorer's and the taskbar's icon,
    // the version the file's properties show, and the manifest. objdump lists such a type as
    // "010   Entry: ID: 0x000003, Value: ...": an offset, then three spaces, no more.
    std::set<unsigned long> types;
    const std::string typeEntry = "   Entry: ID: 0x";
    std::istringstream lines(headers);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() > 3 + typeEntry.size() &&
            line.compare(3, typeEntry.size(), typeEntry) == 0 &&
            std::isxdigit(static_cast<unsigned char>(line[0]))) {
            types.insert(std::stoul(line.substr(3 + typeEntry.size()), nullptr, 16));
        }
    }
    constexpr unsigned long kIcon = 3, kIconGroup = 14, kVersion = 16, kManifest = 24;
    for (unsigned long type : {kIcon, kIconGroup, kVersion, kManifest}) {
        EXPECT_TRUE(types.contains(type)) << "no resource of type " << type;
    }
    // The manifest asks for the monitor's own density, so that Windows does not stretch the
    // frames as a bitmap; it is kept in the file as written.
    const std::string program = readFile(WineRun::current().player);
    EXPECT_NE(program.find("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/"
                           "WindowsSettings\">PerMonitorV2"),
              std::string::npos);
}

// How a command line under Wine ended, and what it printed.
struct Outcome {
    std::optional<int> status;  // the wait status; nullopt when it still ran at the deadline
    std::string out, err;
};

class WineCommandLineTest : public WineDesktopTest {
protected:
    // Runs the program as built with `arguments` and `settings` in the test's prefix, its
    // output and errors in files, as a harness or a redirecting console has them.
    Outcome run(const std::vector<std::string>& arguments,
                const std::vector<std::string>& settings = {}) {
        const TempPath out(TempPath::Kind::File, "e2e-wine-stdout");
        const TempPath err(TempPath::Kind::File, "e2e-wine-stderr");
        const int outFd = open(out.path().c_str(), O_WRONLY | O_CLOEXEC);
        if (outFd < 0) throw std::runtime_error("cannot open " + out.path().string());
        SpawnOptions options;
        options.display = display_->name();
        options.stdoutFd = outFd;
        options.stderrPath = err.path().string();
        // No line of Wine's own among the program's errors.
        for (std::string setting : prefix_->settings()) {
            if (setting.starts_with("WINEDEBUG=")) setting = "WINEDEBUG=-all";
            options.environment.push_back(std::move(setting));
        }
        options.environment.insert(options.environment.end(), settings.begin(), settings.end());
        std::vector<std::string> command{"wine", WineRun::current().player.string()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        Outcome outcome;
        {
            ChildProcess wine(command, options);
            close(outFd);
            // A message box waits for a click that never comes: only that misses this.
            outcome.status = wine.waitForExit(kWineStart);
        }
        outcome.out = readFile(out.path());
        outcome.err = readFile(err.path());
        return outcome;
    }
};

// Its lines end in CR LF, as every Windows program's text output does.
TEST_F(WineCommandLineTest, AnswersIntoTheOutputItWasGivenAndFailsWithAStatusAndOneLine) {
    const std::string usageStart = "Usage: quandelmirot ";
    struct Case {
        std::vector<std::string> arguments, settings;
        int status;
        std::string outStart, errStart;
    };
    const std::string noDriver =
        "quandelmirot: cannot open a display: SDL_VIDEODRIVER=bogus names no video driver this "
        "SDL has; it has ";
    const Case cases[] = {
        {{"--version"}, {}, 0, std::string("quandelmirot ") + E2E_VERSION + "\r\n", ""},
        {{"--help"}, {}, 0, usageStart, ""},
        {{"--verbose"}, {}, 2, "", usageStart},
        // A failure names its reason on standard error; it shows a box only to a user with no
        // standard error to read, and this one would wait for a click.
        {{}, {"SDL_VIDEODRIVER=bogus"}, 1, "", noDriver},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? c.settings.front() : c.arguments.front());
        const Outcome r = run(c.arguments, c.settings);
        ASSERT_TRUE(r.status.has_value()) << "still running; stdout: " << r.out;
        EXPECT_TRUE(WIFEXITED(*r.status) && WEXITSTATUS(*r.status) == c.status)
            << describeWaitStatus(*r.status) << "; stderr: " << r.err;
        EXPECT_EQ(r.out.rfind(c.outStart, 0), 0u) << r.out;
        EXPECT_EQ(r.err.rfind(c.errStart, 0), 0u) << r.err;
        if (c.outStart.empty()) {
            EXPECT_EQ(r.out, "");
        }
        if (c.errStart.empty()) {
            EXPECT_EQ(r.err, "");
        }
        const std::string& text = c.outStart.empty() ? r.err : r.out;
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
        if (c.status == 1) {
            EXPECT_EQ(text.find('\n'), text.size() - 1) << "more than one line: " << text;
        }
    }
}

}  // namespace
