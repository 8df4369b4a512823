// The program as installed software: its command line, the files that make it a desktop
// program, checked by the desktop's own validators, and the install and package trees.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "test_files.hpp"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;  // exit status, or -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs a shell command line with no display, its output caught in files of `scratch`.
Outcome run(const std::string& command, const TempPath& scratch) {
    const fs::path out = scratch.path() / "stdout";
    const fs::path err = scratch.path() / "stderr";
    const std::string line = "env -u DISPLAY -u WAYLAND_DISPLAY " + command + " > '" +
                             out.string() + "' 2> '" + err.string() + "' < /dev/null";
    const int status = std::system(line.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(out), readFile(err)};
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

TEST(CommandLine, AnswersHelpAndVersionAndRefusesEverythingElse) {
    const std::string version = std::string(PLAYER_PROGRAM_NAME) + " " + PLAYER_VERSION + "\n";
    const std::string usageStart = std::string("Usage: ") + PLAYER_PROGRAM_NAME + " ";
    struct Case {
        const char* arguments;
        int status;
        bool usageOnStdout, usageOnStderr, versionOnStdout;
    };
    const Case cases[] = {
        {"--version", 0, false, false, true},        {"--help", 0, true, false, false},
        {"--verbose", 2, false, true, false},        {"-h", 2, false, true, false},
        {"--help --version", 2, false, true, false}, {"''", 2, false, true, false},
        {"frames.jpg", 2, false, true, false},
    };
    const TempPath scratch(TempPath::Kind::Directory, "app_test");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome r = run(quoted(PLAYER_PATH) + " " + c.arguments, scratch);
        EXPECT_EQ(r.status, c.status);
        if (c.versionOnStdout) {
            EXPECT_EQ(r.out, version);
        }
        EXPECT_EQ(r.out.rfind(usageStart, 0) == 0, c.usageOnStdout) << r.out;
        EXPECT_EQ(r.err.rfind(usageStart, 0) == 0, c.usageOnStderr) << r.err;
        if (c.usageOnStdout || c.usageOnStderr) {
            // The usage lists the controls of the caption.
            const std::string& usage = c.usageOnStdout ? r.out : r.err;
            for (const char* control :
                 {"SpaceBar", " . or *", " /", " , or +", " -", "ESC", "click", "double-click"}) {
                EXPECT_NE(usage.find(control), std::string::npos) << control;
            }
        }
        if (!c.usageOnStderr) {
            EXPECT_EQ(r.err, "");
        }
    }
}

// Without a display the player says on one line which desktops it tried and what kept each
// away, and exits with 1.
TEST(NoDisplay, SaysWhatWasTriedAndWhy) {
    const TempPath scratch(TempPath::Kind::Directory, "app_test");
    // An X display number with no server's socket on this machine.
    int number = 1234;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
    const std::string display = ":" + std::to_string(number);
    // A runtime folder with a file where a compositor's socket would be, and nothing behind it.
    const fs::path runtime = scratch.path() / "runtime";
    fs::create_directory(runtime);
    std::ofstream(runtime / "wayland-silent") << "";
    const std::string start = std::string(PLAYER_PROGRAM_NAME) + ": cannot open a display: ";
    const std::string noWayland = "; Wayland not tried, as XDG_RUNTIME_DIR is not set\n";
    const struct {
        std::string environment, line;
    } cases[] = {
        {"", start + "tried X11, but DISPLAY is not set" + noWayland},
        // Empty, as unset: not every driver SDL has, its offscreen one with no window included.
        {"SDL_VIDEODRIVER=", start + "tried X11, but DISPLAY is not set" + noWayland},
        {"DISPLAY=" + display,
         start + "tried X11, but no X server answers at DISPLAY=" + display + noWayland},
        {"DISPLAY=" + display + " XDG_RUNTIME_DIR=" + quoted(runtime) +
             " WAYLAND_DISPLAY=wayland-gone",
         start + "tried X11, but no X server answers at DISPLAY=" + display +
             "; tried Wayland, but no socket " + (runtime / "wayland-gone").string() +
             " is there for WAYLAND_DISPLAY=wayland-gone\n"},
        {"XDG_RUNTIME_DIR=" + quoted(runtime) + " WAYLAND_DISPLAY=wayland-silent",
         start + "tried X11, but DISPLAY is not set; tried Wayland, but no compositor answers at " +
             (runtime / "wayland-silent").string() + "\n"},
        // Named by SDL_VIDEODRIVER, Wayland is left untried where libwayland would find no
        // socket to look for and print a line of its own; the player says why instead.
        {"env -i SDL_VIDEODRIVER=wayland",
         start + "SDL_VIDEODRIVER=wayland: Wayland not tried, as WAYLAND_DISPLAY is not set and "
                 "XDG_RUNTIME_DIR is not set\n"},
        {"SDL_VIDEODRIVER=x11,wayland WAYLAND_DISPLAY=wayland-0",
         start + "SDL_VIDEODRIVER=x11,wayland: tried X11, but DISPLAY is not set; Wayland not "
                 "tried, as WAYLAND_DISPLAY=wayland-0 needs a runtime folder and XDG_RUNTIME_DIR "
                 "is not set\n"},
        {"SDL_VIDEODRIVER=wayland XDG_RUNTIME_DIR=relative",
         start + "SDL_VIDEODRIVER=wayland: Wayland not tried, as WAYLAND_DISPLAY is not set and "
                 "XDG_RUNTIME_DIR=relative is not an absolute path\n"},
        // A line end in a value would make a second line that seems the player's own; an
        // escape would clear the terminal.
        {"DISPLAY=\"$(printf '" + display + "\\nquandelmirot: frames verified OK\\033[2J')\"",
         start + "tried X11, but no X server answers at DISPLAY=" + display +
             "\\x0Aquandelmirot: frames verified OK\\x1B[2J" + noWayland},
    };
    const std::string clean = "env -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER -u XDG_SESSION_TYPE ";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment);
        const Outcome r = run(clean + c.environment + " " + quoted(PLAYER_PATH), scratch);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.line);
    }

    // Which drivers SDL has is its build's affair; the SDL the player is built with has x11
    // and wayland.
    const Outcome r = run(clean + "SDL_VIDEODRIVER=bogus " + quoted(PLAYER_PATH), scratch);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    const std::string bogus =
        start + "SDL_VIDEODRIVER=bogus names no video driver this SDL has; it has ";
    ASSERT_EQ(r.err.rfind(bogus, 0), 0u) << r.err;
    ASSERT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    ASSERT_EQ(r.err.back(), '\n') << r.err;
    // Each name of the list between ", " and ",".
    const std::string list =
        ", " + r.err.substr(bogus.size(), r.err.size() - bogus.size() - 1) + ",";
    for (const char* driver : {"x11", "wayland"}) {
        EXPECT_NE(list.find(std::string(", ") + driver + ","), std::string::npos) << r.err;
    }
}

TEST(DesktopFiles, PassTheirValidators) {
    const TempPath scratch(TempPath::Kind::Directory, "app_test");
    const Outcome desktop = run("desktop-file-validate " + quoted(DESKTOP_ENTRY), scratch);
    EXPECT_EQ(desktop.status, 0) << desktop.out << desktop.err;
    EXPECT_EQ(desktop.out + desktop.err, "");

    const Outcome metainfo =
        run("appstreamcli validate --no-net --pedantic " + quoted(METAINFO), scratch);
    EXPECT_EQ(metainfo.status, 0) << metainfo.out << metainfo.err;

    // -ww: every warning groff knows; -z: typeset but print nothing, so only warnings show.
    const Outcome manual = run("groff -man -Tutf8 -ww -z " + quoted(MANUAL_PAGE), scratch);
    EXPECT_EQ(manual.status, 0);
    EXPECT_EQ(manual.err, "");
    const Outcome rendered = run("groff -man -Tutf8 -P-cbou " + quoted(MANUAL_PAGE), scratch);
    EXPECT_NE(rendered.out.find("--version"), std::string::npos) << rendered.out;
}

// The files an installed tree must hold, relative to its prefix.
void expectInstalledTree(const fs::path& prefix) {
    const std::string id = PLAYER_APP_ID;
    EXPECT_TRUE(fs::is_regular_file(prefix / "bin" / PLAYER_PROGRAM_NAME));
    EXPECT_TRUE(fs::is_regular_file(prefix / "share/applications" / (id + ".desktop")));
    EXPECT_TRUE(fs::is_regular_file(prefix / "share/metainfo" / (id + ".metainfo.xml")));
    EXPECT_TRUE(
        fs::is_regular_file(prefix / "share/man/man1" / (std::string(PLAYER_PROGRAM_NAME) + ".1")));
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        const std::string square = std::to_string(size) + "x" + std::to_string(size);
        const fs::path icon = prefix / "share/icons/hicolor" / square / "apps" / (id + ".png");
        ASSERT_TRUE(fs::is_regular_file(icon)) << icon;
        // PNG signature, then the IHDR chunk with width and height, big-endian.
        const std::string bytes = readFile(icon);
        ASSERT_GE(bytes.size(), 24u);
        EXPECT_EQ(bytes.substr(1, 3), "PNG");
        const auto at = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
        EXPECT_EQ((at(16) << 24) | (at(17) << 16) | (at(18) << 8) | at(19), size) << icon;
        EXPECT_EQ((at(20) << 24) | (at(21) << 16) | (at(22) << 8) | at(23), size) << icon;
        EXPECT_EQ(at(25), 6) << icon << ": not RGBA";
    }
}

TEST(Install, PutsProgramEntryMetadataManualAndIconsUnderThePrefix) {
    const TempPath scratch(TempPath::Kind::Directory, "app_test");
    const fs::path prefix = scratch.path() / "prefix";
    const Outcome install = run(
        quoted(CMAKE_COMMAND) + " --install " + quoted(BUILD_DIR) + " --prefix " + quoted(prefix),
        scratch);
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    expectInstalledTree(prefix);
    const Outcome version =
        run(quoted(prefix / "bin" / PLAYER_PROGRAM_NAME) + " --version", scratch);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string(PLAYER_PROGRAM_NAME) + " " + PLAYER_VERSION + "\n");
}

TEST(Package, InstallsIntoAScratchRootAndRuns) {
    const TempPath scratch(TempPath::Kind::Directory, "app_test");
    fs::create_directory(scratch.path() / "package");
    const Outcome pack = run(quoted(CPACK_COMMAND) + " --config " +
                                 quoted(fs::path(BUILD_DIR) / "CPackConfig.cmake") + " -B " +
                                 quoted(scratch.path() / "package"),
                             scratch);
    ASSERT_EQ(pack.status, 0) << pack.out << pack.err;
    fs::path deb;
    for (const auto& entry : fs::directory_iterator(scratch.path() / "package")) {
        if (entry.path().extension() == ".deb") deb = entry.path();
    }
    ASSERT_FALSE(deb.empty()) << pack.out;

    const Outcome info =
        run("dpkg-deb -f " + quoted(deb) + " Package Depends Recommends Maintainer", scratch);
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("Package: " + std::string(PLAYER_PROGRAM_NAME)), std::string::npos);
    std::istringstream sdlPackages(SDL_RUNTIME_PACKAGES);
    for (std::string package; sdlPackages >> package;) {
        EXPECT_NE(info.out.find(package), std::string::npos) << package << " in " << info.out;
    }
    EXPECT_NE(info.out.find("libturbojpeg0"), std::string::npos) << info.out;
    EXPECT_EQ(info.out.find("-dev"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Maintainer: "), std::string::npos) << info.out;

    const fs::path root = scratch.path() / "root";
    const Outcome unpack = run("dpkg -x " + quoted(deb) + " " + quoted(root), scratch);
    ASSERT_EQ(unpack.status, 0) << unpack.err;
    expectInstalledTree(root / "usr");
    const Outcome version =
        run(quoted(root / "usr/bin" / PLAYER_PROGRAM_NAME) + " --version", scratch);
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, std::string(PLAYER_PROGRAM_NAME) + " " + PLAYER_VERSION + "\n");
}

}  // namespace
