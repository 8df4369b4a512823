// The line the player prints when it finds no display: what it tried, and what the user can
// change, from the environment and SDL's answers alone.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/display_failure.hpp"

namespace {

// The expected lines repeat this list in this order and spelling, so a change here changes each
// line that ends in "it has x11, wayland, KMSDRM, ...". A user's spelling is matched without
// regard to case: "kmsdrm" finds "KMSDRM" and "Wayland" finds "wayland".
const std::vector<std::string> kDrivers = {"x11",       "wayland", "KMSDRM",
                                           "offscreen", "dummy",   "evdev"};
// Keeps a missing variable apart from an empty one, since the lines word them differently:
// "DISPLAY is not set" against "DISPLAY is empty".
constexpr std::nullopt_t unset = std::nullopt;

// One line of text a terminal shows as it is: no line end, no escape, no other control byte.
void expectOneLineOfText(const std::string& line) {
    for (const char c : line) {
        // The cast matters where char is signed: the byte 0xC3 would be negative there and fail
        // the lower bound. Bytes from 0x80 up pass this check; that they are written out as \xC3
        // is held only by the exact comparison in the tables.
        EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)
            << "byte " << static_cast<int>(static_cast<unsigned char>(c)) << " in " << line;
    }
}

// videoDriver is left unfilled in these facts, which is why no line here opens its reasons with
// "SDL_VIDEODRIVER=". X11's reason comes first and Wayland's follows after a semicolon, whether
// Wayland was tried or left out.
TEST(DisplayFailure, SaysWhichDesktopsWereTriedAndWhy) {
    // SDL_VIDEODRIVER unset: the player asks for X11, and for Wayland too where
    // XDG_RUNTIME_DIR names a folder by its absolute path, as libwayland takes it.
    const struct {
        std::optional<std::string> display, waylandDisplay, runtimeDir;
        // Tells two Wayland failures apart once there is a path to look at: for
        // /run/user/1000/wayland-1, false gives "no socket ... is there" and true gives "no
        // compositor answers at". It changes nothing where Wayland was not asked for, as in the
        // ":0" row.
        bool socketThere;
        const char* line;
    } cases[] = {
        {unset, unset, unset, false,
         "cannot open a display: tried X11, but DISPLAY is not set; Wayland not tried, as "
         "XDG_RUNTIME_DIR is not set"},
        {":1234", unset, "/run/user/1000", false,
         "cannot open a display: tried X11, but no X server answers at DISPLAY=:1234; tried "
         "Wayland, but WAYLAND_DISPLAY is not set"},
        {unset, "wayland-1", "/run/user/1000", false,
         "cannot open a display: tried X11, but DISPLAY is not set; tried Wayland, but no socket "
         "/run/user/1000/wayland-1 is there for WAYLAND_DISPLAY=wayland-1"},
        {unset, "wayland-1", "/run/user/1000", true,
         "cannot open a display: tried X11, but DISPLAY is not set; tried Wayland, but no "
         "compositor answers at /run/user/1000/wayland-1"},
        {unset, "/tmp/compositor", "/run/user/1000", false,
         "cannot open a display: tried X11, but DISPLAY is not set; tried Wayland, but no socket "
         "/tmp/compositor is there for WAYLAND_DISPLAY=/tmp/compositor"},
        {"", "", "/run/user/1000", false,
         "cannot open a display: tried X11, but DISPLAY is empty; tried Wayland, but "
         "WAYLAND_DISPLAY is empty"},
        // Left out for want of a runtime folder, though the socket's name needs none.
        {":0", "/tmp/compositor", unset, true,
         "cannot open a display: tried X11, but no X server answers at DISPLAY=:0; Wayland not "
         "tried, as XDG_RUNTIME_DIR is not set"},
        {unset, "wayland-0", "", false,
         "cannot open a display: tried X11, but DISPLAY is not set; Wayland not tried, as "
         "XDG_RUNTIME_DIR is empty"},
        {unset, "wayland-0", "run/user/1000", false,
         "cannot open a display: tried X11, but DISPLAY is not set; Wayland not tried, as "
         "XDG_RUNTIME_DIR=run/user/1000 is not an absolute path"},
        // Whatever the environment holds is shown, but never as a line of its own or as an
        // escape the terminal obeys.
        {":1\nquandelmirot: frames verified OK", unset, unset, false,
         "cannot open a display: tried X11, but no X server answers at DISPLAY=:1\\x0Aquandelmirot"
         ": frames verified OK; Wayland not tried, as XDG_RUNTIME_DIR is not set"},
        {":1\r\x1b[2J\x7f", "wayland-1\r\n\x1b[2J", "/run/user/1000", false,
         "cannot open a display: tried X11, but no X server answers at "
         "DISPLAY=:1\\x0D\\x1B[2J\\x7F; tried Wayland, but no socket "
         "/run/user/1000/wayland-1\\x0D\\x0A\\x1B[2J is there for "
         "WAYLAND_DISPLAY=wayland-1\\x0D\\x0A\\x1B[2J"},
        {unset, "wayland-1", "/run/user/\x1b]0;gone\x07\r\n\xc3\xa9", true,
         "cannot open a display: tried X11, but DISPLAY is not set; tried Wayland, but no "
         "compositor answers at /run/user/\\x1B]0;gone\\x07\\x0D\\x0A\\xC3\\xA9/wayland-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        DisplayFacts facts;
        facts.display = c.display;
        facts.waylandDisplay = c.waylandDisplay;
        facts.runtimeDir = c.runtimeDir;
        // Follows the choice described above the table: "/run/user/1000" gives "x11,wayland",
        // while "run/user/1000", an empty folder and a missing one give "x11". The optional is
        // tested first because reading through an empty one is undefined.
        facts.driversAsked = c.runtimeDir && c.runtimeDir->starts_with('/') ? "x11,wayland" : "x11";
        facts.waylandSocketThere = c.socketThere;
        facts.drivers = kDrivers;
        const std::string line = displayFailure(facts);
        EXPECT_EQ(line, c.line);
        // Does not lean on the table: a raw control byte typed into an expected line by mistake
        // could pass the comparison but would fail here.
        expectOneLineOfText(line);
    }
}

// When no name in the list is known, one sentence covers the whole value as the user typed it.
// When at least one is known, each known driver gives its own reason and the unknown name gets a
// clause of its own, so "x11,bogus" reads "tried X11, but DISPLAY is not set; bogus is no driver
// this SDL has".
TEST(DisplayFailure, FollowsSdlVideoDriver) {
    const struct {
        const char* videoDriver;
        std::optional<std::string> waylandDisplay, runtimeDir;
        const char* line;
    } cases[] = {
        {"bogus", unset, unset,
         "cannot open a display: SDL_VIDEODRIVER=bogus names no video driver this SDL has; it "
         "has x11, wayland, KMSDRM, offscreen, dummy, evdev"},
        {"bogus,nothing", unset, unset,
         "cannot open a display: SDL_VIDEODRIVER=bogus,nothing names no video driver this SDL "
         "has; it has x11, wayland, KMSDRM, offscreen, dummy, evdev"},
        {",", unset, unset,
         "cannot open a display: SDL_VIDEODRIVER=, names no video driver this SDL has; it has "
         "x11, wayland, KMSDRM, offscreen, dummy, evdev"},
        // Named, Wayland is tried wherever libwayland can name a socket to look for; elsewhere
        // libwayland would only print a complaint of its own.
        {"wayland", unset, unset,
         "cannot open a display: SDL_VIDEODRIVER=wayland: Wayland not tried, as WAYLAND_DISPLAY "
         "is not set and XDG_RUNTIME_DIR is not set"},
        {"wayland", "wayland-0", unset,
         "cannot open a display: SDL_VIDEODRIVER=wayland: Wayland not tried, as "
         "WAYLAND_DISPLAY=wayland-0 needs a runtime folder and XDG_RUNTIME_DIR is not set"},
        {"wayland", "", "run",
         "cannot open a display: SDL_VIDEODRIVER=wayland: Wayland not tried, as WAYLAND_DISPLAY "
         "is empty and XDG_RUNTIME_DIR=run is not an absolute path"},
        {"x11,wayland", unset, unset,
         "cannot open a display: SDL_VIDEODRIVER=x11,wayland: tried X11, but DISPLAY is not set; "
         "Wayland not tried, as WAYLAND_DISPLAY is not set and XDG_RUNTIME_DIR is not set"},
        {"wayland", "/tmp/compositor", unset,
         "cannot open a display: SDL_VIDEODRIVER=wayland: tried Wayland, but no socket "
         "/tmp/compositor is there for WAYLAND_DISPLAY=/tmp/compositor"},
        {"wayland", unset, "/run/user/0",
         "cannot open a display: SDL_VIDEODRIVER=wayland: tried Wayland, but WAYLAND_DISPLAY is "
         "not set"},
        {"Wayland", "wayland-0", "/run/user/0",
         "cannot open a display: SDL_VIDEODRIVER=Wayland: tried Wayland, but no socket "
         "/run/user/0/wayland-0 is there for WAYLAND_DISPLAY=wayland-0"},
        {"kmsdrm", unset, unset,
         "cannot open a display: SDL_VIDEODRIVER=kmsdrm: tried KMSDRM, which did not start"},
        {"x11,bogus", unset, unset,
         "cannot open a display: SDL_VIDEODRIVER=x11,bogus: tried X11, but DISPLAY is not set; "
         "bogus is no driver this SDL has; it has x11, wayland, KMSDRM, offscreen, dummy, evdev"},
        {"x11\n\x1b[2J", unset, unset,
         "cannot open a display: SDL_VIDEODRIVER=x11\\x0A\\x1B[2J names no video driver this "
         "SDL has; it has x11, wayland, KMSDRM, offscreen, dummy, evdev"},
        {"wayland,\rbogus", "\x1b[2J", "/run/user/0",
         "cannot open a display: SDL_VIDEODRIVER=wayland,\\x0Dbogus: tried Wayland, but no "
         "socket /run/user/0/\\x1B[2J is there for WAYLAND_DISPLAY=\\x1B[2J; \\x0Dbogus is no "
         "driver this SDL has; it has x11, wayland, KMSDRM, offscreen, dummy, evdev"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.videoDriver);
        // display is not filled from the table, so X11's reason here is that DISPLAY is not set.
        // The rows that reach a socket path expect "no socket", and so rely on waylandSocketThere
        // starting out false.
        DisplayFacts facts;
        facts.waylandDisplay = c.waylandDisplay;
        facts.runtimeDir = c.runtimeDir;
        facts.videoDriver = c.videoDriver;
        facts.driversAsked = c.videoDriver;  // the environment wins over the player's choice
        facts.drivers = kDrivers;
        const std::string line = displayFailure(facts);
        EXPECT_EQ(line, c.line);
        expectOneLineOfText(line);
    }
}

TEST(DisplayFailure, PassesOnWhatSdlSaidOnceADriverConnected) {
    // SDL's own reason is the one that helps when a desktop answered and then failed.
    DisplayFacts facts;
    facts.display = ":0";
    facts.driversAsked = "x11";
    facts.drivers = kDrivers;
    // Without a connection, DISPLAY=:0 would get the blame, as in the first table. This flag puts
    // SDL's text in place of the reasons for each driver.
    facts.driverConnected = true;
    facts.sdlError = "Couldn't find matching GLX visual";
    EXPECT_EQ(displayFailure(facts), "cannot open a display: Couldn't find matching GLX visual");
    // The flag stays set, so this is a driver that connected and left no message: a fixed sentence
    // takes the place of SDL's, and the line does not end at its colon.
    facts.sdlError = "";
    EXPECT_EQ(displayFailure(facts),
              "cannot open a display: SDL found no video driver that starts");
    // SDL's words carry what a driver or a server said, line ends and escapes included.
    facts.sdlError = "X server said:\r\nquandelmirot: frames verified OK\x1b[2J\x7f";
    const std::string line = displayFailure(facts);
    EXPECT_EQ(line,
              "cannot open a display: X server said:\\x0D\\x0Aquandelmirot: frames verified "
              "OK\\x1B[2J\\x7F");
    expectOneLineOfText(line);
}

TEST(DisplayFailure, NamesOnlyTheDesktopsTheBuildHas) {
    // A build without Wayland, as on Windows, never asks for it, and so does not say why not.
    const struct {
        std::optional<std::string> display, runtimeDir;
        const char* asked;
        const char* line;
    } cases[] = {
        {unset, unset, "x11", "cannot open a display: tried X11, but DISPLAY is not set"},
        {":7", "/run/user/1000", "x11",
         "cannot open a display: tried X11, but no X server answers at DISPLAY=:7"},
        {unset, unset, "windows", "cannot open a display: tried windows, which did not start"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        DisplayFacts facts;
        facts.display = c.display;
        facts.runtimeDir = c.runtimeDir;
        facts.driversAsked = c.asked;
        // Silences the clause on Wayland: with neither variable set, the first table's line goes
        // on with "Wayland not tried, as XDG_RUNTIME_DIR is not set", while this one stops after
        // DISPLAY.
        facts.playerHasWayland = false;
        // SDL's list still holds wayland, so the silence has to come from playerHasWayland and not
        // from a name missing here.
        facts.drivers = {"x11", "wayland", "windows", "offscreen", "dummy"};
        EXPECT_EQ(displayFailure(facts), c.line);
    }
}

// Each string in the result is a driver list for one start of SDL. Empty names drop out, and so
// does Wayland in either spelling when neither the runtime folder nor WAYLAND_DISPLAY is an
// absolute path; an x11 at the front becomes an entry of its own. So "X11,bogus,wayland" gives
// "X11" and "bogus,wayland", while "wayland,x11" with both variables empty shrinks to "x11".
TEST(SdlStarts, GiveX11AStartOfItsOwnAndLeaveOutWaylandWhereLibwaylandHasNoSocket) {
    const struct {
        const char* asked;
        std::optional<std::string> waylandDisplay, runtimeDir;
        std::vector<std::string> starts;
    } cases[] = {
        {"x11,wayland", unset, "/run/user/1000", {"x11", "wayland"}},
        {"x11", unset, unset, {"x11"}},
        {"X11,bogus,wayland", "wayland-1", "/run/user/1000", {"X11", "bogus,wayland"}},
        // X11 behind another driver starts with it.
        {"wayland,x11", unset, "/run/user/1000", {"wayland,x11"}},
        {"kmsdrm,x11", unset, unset, {"kmsdrm,x11"}},
        {"wayland", "/tmp/compositor", unset, {"wayland"}},
        {"wayland", unset, unset, {}},
        {"Wayland,wayland", "wayland-0", "run/user/1000", {}},
        {"x11,wayland", "wayland-0", unset, {"x11"}},
        {"wayland,x11", "", "", {"x11"}},
        // SDL passes over empty names; a list of none is no start at all.
        {",x11,,", unset, unset, {"x11"}},
        {",", unset, unset, {}},
        {"windows", unset, unset, {"windows"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        // drivers is not filled in, and names pass through as typed: "bogus" stays in its start
        // and "X11" keeps its capital.
        DisplayFacts facts;
        facts.waylandDisplay = c.waylandDisplay;
        facts.runtimeDir = c.runtimeDir;
        facts.driversAsked = c.asked;
        EXPECT_EQ(sdlStarts(facts), c.starts);
    }
}

// An absolute name is the whole path, so even the relative folder "run/user/1000" does not spoil
// it. Other names are joined to the folder with a slash. A missing name gives no path even with a
// good folder, yet sdlStarts keeps Wayland in that case, so an empty answer here does not by
// itself mean that Wayland is left out.
TEST(WaylandSocket, ResolvesAsLibwaylandDoes) {
    const struct {
        std::optional<std::string> name, runtimeDir, socket;
    } cases[] = {
        {"wayland-0", "/run/user/1000", "/run/user/1000/wayland-0"},
        {"/tmp/compositor", "/run/user/1000", "/tmp/compositor"},
        {"/tmp/compositor", unset, "/tmp/compositor"},
        {"wayland-0", unset, unset},
        {unset, "/run/user/1000", unset},
        // libwayland takes a runtime folder only by its absolute path.
        {"wayland-0", "run/user/1000", unset},
        {"wayland-0", "", unset},
        {"/tmp/compositor", "run/user/1000", "/tmp/compositor"},
    };
    for (const auto& c : cases) {
        // A missing variable shows as "(unset)" and an empty one as nothing, so the trace of a
        // failing row tells them apart.
        SCOPED_TRACE(c.name.value_or("(unset)") + " in " + c.runtimeDir.value_or("(unset)"));
        EXPECT_EQ(waylandSocket(c.name, c.runtimeDir), c.socket);
    }
}

}  // namespace
