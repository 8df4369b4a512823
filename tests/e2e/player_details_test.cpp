// What a user notices beside the animation itself: the numeric keypad's keys, text that comes in
// one go (an input method's commit, a character beyond 16 bits), the window's icon, and a
// program whose embedded stream is damaged.

#include <elf.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>
// After gtest: Xlib's macro None breaks gtest's own type None.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "player_fixture.hpp"
#include "player_session.hpp"
#include "stream_map.hpp"
#include "test_files.hpp"
#include "virtual_display.hpp"
#include "x_desktop.hpp"

namespace {

using namespace std::chrono_literals;

// The keycode of the key XKB names `name` ("KPDL"): the physical key, whatever the layout puts
// on it. 0 when the keyboard has none.
unsigned keycodeNamed(Display* d, const char* name) {
    XkbDescPtr keyboard = XkbGetMap(d, 0, XkbUseCoreKbd);
    unsigned found = 0;
    if (keyboard != nullptr && XkbGetNames(d, XkbKeyNamesMask, keyboard) == Success) {
        for (int code = keyboard->min_key_code; code <= keyboard->max_key_code; ++code) {
            if (std::strncmp(keyboard->names->keys[code].name, name, XkbKeyNameLength) == 0) {
                found = static_cast<unsigned>(code);
            }
        }
    }
    if (keyboard != nullptr) {
        XkbFreeKeyboard(keyboard, 0, True);
    }
    return found;
}

unsigned numLockMask(Display* d) { return XkbKeysymToModifiers(d, XK_Num_Lock); }

bool numLockOn(Display* d) {
    XkbStateRec state;
    XkbGetState(d, XkbUseCoreKbd, &state);
    return (state.locked_mods & numLockMask(d)) != 0;
}

// What pressing key `code` with NumLock on gives a client that reads keys the usual way: the
// keysym and the text.
std::pair<KeySym, std::string> keyWithNumLock(Display* d, unsigned code) {
    XKeyEvent event{};
    event.type = KeyPress;
    event.display = d;
    event.keycode = code;
    event.state = numLockMask(d);
    char text[8] = {};
    KeySym keysym = NoSymbol;
    const int length = XLookupString(&event, text, sizeof text, &keysym, nullptr);
    return {keysym, std::string(text, static_cast<std::size_t>(std::max(length, 0)))};
}

// What a key typed while the animation is stopped at frame f makes the player show next.
enum class Effect {
    Nothing,      // f stays
    StepForward,  // f + 1, and stays
    StepBack,     // f - 1, and stays
    RunForward,   // f + 2, f + 3, ...
    RunBackward,  // f - 6, f - 7, ...
};

struct KeypadKey {
    const char* name;  // XKB's name of the key
    KeySym keysym;     // what the layout puts on it, NumLock on
    const char* text;  // what it types
    Effect effect;     // what that character does
};

// The longest the first step of the animation after frame 0 can have taken, from the first
// frame after it that the looks saw both come and go (a slow look may miss any one frame); it
// waits for the frames to show one. nullopt when none did by `timeout`.
std::optional<Clock::duration> firstStepSeen(ScreenWatcher& watcher, Clock::duration timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const std::vector<Change>& seen = watcher.changes();
        for (std::size_t i = 1; i + 1 < seen.size(); ++i) {
            if (seen[i].frame != 0) {
                return seen[i + 1].by - seen[i].after;
            }
        }
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero() || !watcher.waitForChange(left)) {
            return std::nullopt;
        }
    }
}

// The player on a display whose keyboard has a given layout and NumLock on, stopped on a frame
// whose picture is its own; keys go to the player's window, which takes the focus itself as no
// window manager runs.
class StoppedPlayerTest : public WatchedPlayerTest {
protected:
    // `environment`: settings for the player (PlayerSession).
    void launch(const std::string& layout, std::vector<std::string> environment = {}) {
        if (!layout.empty()) {
            const ToolResult set = runTool({"setxkbmap", "-layout", layout}, display_.name(), 10s);
            ASSERT_TRUE(set.ok()) << "setxkbmap -layout " << layout << ": "
                                  << describeWaitStatus(set.status);
        }
        input_ = std::make_unique<SyntheticInput>(display_.name());
        input_->tapKey(XK_Num_Lock);
        input_->sync();
        ASSERT_TRUE(numLockOn(input_->display())) << "NumLock did not lock";

        session_ = std::make_unique<PlayerSession>(display_, std::move(environment));
        window_ = session_->findWindow(kPlayerStart);
        watcher_ = std::make_unique<ScreenWatcher>(*session_);
        const auto step = firstStepSeen(*watcher_, kPlayerStart);
        ASSERT_TRUE(step.has_value())
            << "no frame after frame 0 was seen to come and go: " << watcher_->history();
        stoppedFor_ = 2 * *step + 500ms;
        ASSERT_TRUE(eventually([&] { return hasFocus(input_->display(), window_); }, kGiveUp))
            << "the player's window never got the keyboard focus";
        ASSERT_NO_FATAL_FAILURE(stop());
    }

    // Stops the animation with "*" and finds where: on a frame whose picture is its own, as
    // the screen cannot tell frame 27 from frame 17.
    void stop() {
        input_->typeCharacter('*');
        input_->sync();
        std::optional<int> at;
        for (const auto deadline = Clock::now() + kGiveUp; !at && Clock::now() < deadline;) {
            if (const auto f = watcher_->look().frame; f && watcher_->holds(*f, stoppedFor_)) {
                at = f;
            }
        }
        ASSERT_TRUE(at.has_value()) << "\"*\" did not stop the animation: " << watcher_->history();
        while (FrameSet::embedded().twins(*at) > 1) {
            input_->typeCharacter('*');
            input_->sync();
            *at = ring(*at + 1);
            ASSERT_TRUE(watcher_->waitForFrame(*at, kGiveUp)) << watcher_->history();
        }
        at_ = *at;
    }

    // Presses and releases the key, checks what the player then shows, and leaves the
    // animation stopped again.
    void press(const KeypadKey& key) {
        Display* d = input_->display();
        const unsigned code = keycodeNamed(d, key.name);
        ASSERT_NE(code, 0u) << "the keyboard has no key " << key.name;
        const auto [keysym, text] = keyWithNumLock(d, code);
        ASSERT_EQ(keysym, key.keysym) << key.name << " carries " << XKeysymToString(keysym);
        ASSERT_EQ(text, key.text) << key.name;

        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        input_->sync();
        ASSERT_NO_FATAL_FAILURE(expect(key.effect));
    }

    // Checks that what was just typed had `effect` on the stopped animation, and leaves it
    // stopped again. A pass takes the keys within a pause and shows their effect at once, so
    // a frame that stays for two such pauses and more was left as it was.
    void expect(Effect effect) {
        const int from = at_;
        switch (effect) {
            case Effect::Nothing:
                EXPECT_TRUE(watcher_->holds(at_, stoppedFor_))
                    << "the frame changed: " << watcher_->history();
                return;
            case Effect::StepForward:
            case Effect::StepBack:
                at_ = ring(from + (effect == Effect::StepForward ? 1 : -1));
                ASSERT_TRUE(watcher_->waitForFrame(at_, kGiveUp)) << watcher_->history();
                EXPECT_TRUE(watcher_->holds(at_, stoppedFor_))
                    << "not stopped: " << watcher_->history();
                return;
            case Effect::RunForward:
            case Effect::RunBackward: {
                const FrameSet& frames = FrameSet::embedded();
                const std::vector<int> expected =
                    effect == Effect::RunForward ? frames.shown({from + 2, from + 3, from + 4})
                                                 : frames.shown({from - 6, from - 7, from - 8});
                EXPECT_EQ(watcher_->nextFrames(expected.size(), kGiveUp), expected)
                    << watcher_->history();
                ASSERT_NO_FATAL_FAILURE(stop());
                return;
            }
        }
    }

    std::optional<std::string> playerStderr() const override {
        if (!session_) {
            return std::nullopt;
        }
        return session_->playerStderr();
    }

    VirtualDisplay display_;
    std::unique_ptr<SyntheticInput> input_;
    std::unique_ptr<PlayerSession> session_;
    XWindowId window_ = 0;
    Clock::duration stoppedFor_{};
    int at_ = 0;  // the frame the animation stands on
};

class KeypadTest : public StoppedPlayerTest {};

// The server's own layout: the decimal key types ".", which is "*".
TEST_F(KeypadTest, EachKeypadKeyDoesWhatItsCharacterDoes) {
    ASSERT_NO_FATAL_FAILURE(launch(""));
    const KeypadKey keys[] = {
        {"KPMU", XK_KP_Multiply, "*", Effect::StepForward},
        {"KPDV", XK_KP_Divide, "/", Effect::StepBack},
        {"KPDL", XK_KP_Decimal, ".", Effect::StepForward},
        {"KPDV", XK_KP_Divide, "/", Effect::StepBack},
        {"KPAD", XK_KP_Add, "+", Effect::RunForward},
        {"KPSU", XK_KP_Subtract, "-", Effect::RunBackward},
    };
    for (const KeypadKey& key : keys) {
        SCOPED_TRACE(key.name);
        ASSERT_NO_FATAL_FAILURE(press(key));
    }
}

// The German layout puts KP_Separator on the decimal key, which types ",": that is "+".
TEST_F(KeypadTest, TheDecimalKeyOnALayoutWhereItTypesACommaRunsForwardAsCommaDoes) {
    ASSERT_NO_FATAL_FAILURE(launch("de"));
    ASSERT_NO_FATAL_FAILURE(press({"KPDL", XK_KP_Separator, ",", Effect::RunForward}));
    ASSERT_NO_FATAL_FAILURE(press({"KPMU", XK_KP_Multiply, "*", Effect::StepForward}));
}

// A character beyond 16 bits, four bytes of UTF-8, two code units for the key handler.
const std::string kGrin = "\U0001F600";

// Text that comes to the player in one text event: an input method's commit of several
// characters, or the one character of a key whose keysym lies beyond 16 bits.
struct Commit {
    const char* how;                  // for messages
    std::vector<unsigned long> keys;  // keysyms pressed and released in turn
    std::string text;                 // what the keys commit
    Effect effect;                    // what the player must show for it
};

// The player under Xlib's own input method, which composes from a file of the test's own in a
// UTF-8 locale: Multi_key and a letter commit a whole text at once.
class TypedTextTest : public StoppedPlayerTest {
protected:
    // Starts the player with a compose rule for every commit that begins with Multi_key and a
    // second key, and stops the animation.
    void launchComposing(const std::vector<Commit>& commits) {
        const std::string composeFile = (composeDir_.path() / "Compose").string();
        {
            std::ofstream rules(composeFile);
            for (const Commit& commit : commits) {
                if (commit.keys.size() == 2 && commit.keys[0] == XK_Multi_key) {
                    rules << "<Multi_key> <" << XKeysymToString(commit.keys[1]) << "> : \""
                          << commit.text << "\"\n";
                }
            }
            ASSERT_TRUE(rules.good()) << composeFile;
        }
        // LC_ALL above any LANG or LC_CTYPE of the test's: the input method follows the
        // locale the player has when it opens its display.
        ASSERT_NO_FATAL_FAILURE(launch("", {"LC_ALL=C.UTF-8", "XCOMPOSEFILE=" + composeFile}));
    }

    // Presses the commit's keys and checks what the player then shows.
    void type(const Commit& commit) {
        for (const unsigned long keysym : commit.keys) {
            input_->tapKey(keysym);
        }
        input_->sync();
        ASSERT_NO_FATAL_FAILURE(expect(commit.effect));
    }

    TempPath composeDir_{TempPath::Kind::Directory, "e2e-compose"};
};

// Each character of such a text acts as it does typed alone: the commands among them, at the
// text's start, in its middle or as the last of the 31 bytes an event holds, and nothing else;
// so a character beyond 16 bits changes nothing, alone or beside others.
TEST_F(TypedTextTest, EachCharacterOfATextThatComesInOneGoActsAsItDoesAlone) {
    const std::string sevenGrins = kGrin + kGrin + kGrin + kGrin + kGrin + kGrin + kGrin;
    const std::vector<Commit> commits = {
        {"a key whose keysym is U+1F600", {0x1000000 + 0x1F600}, kGrin, Effect::Nothing},
        {"two characters", {XK_Multi_key, XK_y}, "aé", Effect::Nothing},
        {"31 bytes, none a command", {XK_Multi_key, XK_z}, sevenGrins + "aé", Effect::Nothing},
        {"a command between two letters", {XK_Multi_key, XK_x}, "a+b", Effect::RunForward},
        {"a command first", {XK_Multi_key, XK_w}, "." + kGrin, Effect::StepForward},
        {"31 bytes, the last a command", {XK_Multi_key, XK_v}, sevenGrins + "é/", Effect::StepBack},
    };
    ASSERT_NO_FATAL_FAILURE(launchComposing(commits));
    for (const Commit& commit : commits) {
        SCOPED_TRACE(std::string(commit.how) + ": \"" + commit.text + "\"");
        ASSERT_LE(commit.text.size(), 31u);
        ASSERT_NO_FATAL_FAILURE(type(commit));
    }
}

// Each icon in _NET_WM_ICON: width, height, then ARGB pixels rows top down.
struct NetIcon {
    unsigned long width = 0;
    unsigned long height = 0;
    std::vector<std::uint32_t> argb;
};

TEST(WindowIcon, NetWmIconCarriesTheSixtyFourPixelPictureTheBuildMade) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, E2E_ICON_PNG)) << E2E_ICON_PNG;
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) << image.message;
    ASSERT_EQ(image.width, 64u);
    ASSERT_EQ(image.height, 64u);
    // The drawing on a transparent background: both kinds of pixel, or the comparison below
    // would say little.
    int opaque = 0;
    int clear = 0;
    for (std::size_t i = 3; i < rgba.size(); i += 4) {
        opaque += rgba[i] == 255 ? 1 : 0;
        clear += rgba[i] == 0 ? 1 : 0;
    }
    ASSERT_GT(opaque, 0);
    ASSERT_GT(clear, 0);

    VirtualDisplay display;
    PlayerSession session(display);
    const XWindowId window = session.findWindow(kPlayerStart);
    XConnection x(display.name());
    Display* d = x.get();
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(d, window, XInternAtom(d, "_NET_WM_ICON", False), 0, 1 << 20,
                                 False, XA_CARDINAL, &type, &format, &count, &after, &data),
              Success);
    // Format 32 comes to the client as an array of long, one value each.
    std::vector<unsigned long> values;
    if (data != nullptr) {
        if (type == XA_CARDINAL && format == 32) {  // else fewer bytes than longs came
            const auto* longs = reinterpret_cast<const unsigned long*>(data);
            values.assign(longs, longs + count);
        }
        XFree(data);
    }
    ASSERT_EQ(type, XA_CARDINAL) << "no _NET_WM_ICON of type CARDINAL";
    ASSERT_EQ(format, 32);
    ASSERT_EQ(after, 0u);

    std::vector<NetIcon> icons;
    for (std::size_t i = 0; i + 2 <= values.size();) {
        NetIcon icon{values[i], values[i + 1], {}};
        i += 2;
        ASSERT_LE(icon.width * icon.height, values.size() - i)
            << "an icon of " << icon.width << " x " << icon.height << " runs past the property";
        for (std::size_t p = 0; p < icon.width * icon.height; ++p) {
            icon.argb.push_back(static_cast<std::uint32_t>(values[i + p]));
        }
        i += icon.width * icon.height;
        icons.push_back(std::move(icon));
    }
    const auto icon = std::find_if(icons.begin(), icons.end(), [](const NetIcon& i) {
        return i.width == 64 && i.height == 64;
    });
    ASSERT_NE(icon, icons.end()) << "no 64 x 64 icon among " << icons.size();

    int differ = 0;
    std::string first;
    for (std::size_t p = 0; p < icon->argb.size(); ++p) {
        const std::uint8_t* px = &rgba[p * 4];
        const std::uint32_t want = std::uint32_t{px[3]} << 24 | std::uint32_t{px[0]} << 16 |
                                   std::uint32_t{px[1]} << 8 | px[2];
        if (icon->argb[p] != want && differ++ == 0) {
            char said[96];
            std::snprintf(said, sizeof said, "at %zu,%zu: %08X where the PNG has %08X", p % 64,
                          p / 64, icon->argb[p], want);
            first = said;
        }
    }
    EXPECT_EQ(differ, 0) << "pixels differ, the first " << first;
}

// The file ranges of the sections a program has loaded: the stream it reads lies in one of
// them, while its debug information may hold another copy of the array. Empty when `elf` is
// no 64-bit ELF file.
std::vector<std::pair<std::size_t, std::size_t>> loadedSections(const std::string& elf) {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    Elf64_Ehdr head;
    if (elf.size() < sizeof head || elf.compare(0, SELFMAG, ELFMAG) != 0 ||
        elf[EI_CLASS] != ELFCLASS64) {
        return ranges;
    }
    std::memcpy(&head, elf.data(), sizeof head);
    for (std::size_t i = 0; i < head.e_shnum; ++i) {
        Elf64_Shdr section;
        const std::size_t at = head.e_shoff + i * head.e_shentsize;
        if (at + sizeof section > elf.size()) {
            return {};
        }
        std::memcpy(&section, elf.data() + at, sizeof section);
        if ((section.sh_flags & SHF_ALLOC) != 0 && section.sh_type != SHT_NOBITS) {
            ranges.emplace_back(section.sh_offset, section.sh_offset + section.sh_size);
        }
    }
    return ranges;
}

// The drawing area's end mark, literally: the header (signature 4, control count 1,
// identifiers 48, zero bytes 36, body length 4) is 93 bytes, the window's block 155 and its link
// code 1, and the drawing area's block of 53 bytes ends with its mark: 93 + 155 + 1 + 52 = 301.
constexpr std::size_t kDrawingAreaEndMark = 301;

TEST(DamagedProgram, SaysWhichBlockAndOffsetInOneLineAndEndsWithStatusOneAndNoWindow) {
    const std::string original = readFile(E2E_PLAYER_PATH);
    ASSERT_FALSE(original.empty()) << E2E_PLAYER_PATH;
    const std::string signature("\xFF\xCC\x31\x00", 4);
    const auto sections = loadedSections(original);
    ASSERT_FALSE(sections.empty()) << E2E_PLAYER_PATH << " is no ELF file";
    const auto bytesFrom = [&original](std::size_t at) {
        return std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(original.data()) + at, original.size() - at);
    };
    // The four bytes also turn up in the code that checks them, beside other constants that
    // may read as a stream of no blocks: the stream is where they start a whole stream, with
    // the window's, the drawing area's and every holder's block.
    std::vector<std::size_t> found;
    for (auto at = original.find(signature); at != std::string::npos;
         at = original.find(signature, at + 1)) {
        if (!std::any_of(sections.begin(), sections.end(),
                         [at](const auto& s) { return at >= s.first && at < s.second; })) {
            continue;
        }
        const StreamMap candidate = mapStream(bytesFrom(at));
        if (candidate.problem.empty() && candidate.blocks.size() == 2 + kFrameCount) {
            found.push_back(at);
        }
    }
    ASSERT_EQ(found.size(), 1u) << "the signature must tell where the stream starts";
    const std::size_t start = found.front();
    const std::span<const std::uint8_t> stream = bytesFrom(start);
    const StreamMap map = mapStream(stream);
    ASSERT_EQ(map.block("Picture1").endMarkAt, kDrawingAreaEndMark);
    ASSERT_EQ(stream[kDrawingAreaEndMark], 0xFF);

    std::string damaged = original;
    damaged[start + kDrawingAreaEndMark] = static_cast<char>(0xFE);
    const TempPath folder(TempPath::Kind::Directory, "e2e-damaged");
    const std::string program = (folder.path() / "quandelmirot").string();
    {
        std::ofstream out(program, std::ios::binary);
        out << damaged;
        ASSERT_TRUE(out.good()) << "cannot write " << program;
    }
    ASSERT_EQ(chmod(program.c_str(), 0700), 0);
    const std::string stderrPath = (folder.path() / "stderr").string();

    VirtualDisplay display;
    // Every window any client makes on the screen shows here as a CreateNotify: the player is
    // the only other client.
    XConnection x(display.name());
    Display* d = x.get();
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);

    SpawnOptions options;
    options.display = display.name();
    options.stderrPath = stderrPath;
    ChildProcess player({program}, options);
    const auto status = player.waitForExit(kPlayerStart);
    ASSERT_TRUE(status.has_value()) << "the damaged player still runs";

    XSync(d, False);
    int windows = 0;
    while (XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        windows += event.type == CreateNotify ? 1 : 0;
    }
    EXPECT_EQ(windows, 0) << "the damaged player made windows";

    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << describeWaitStatus(*status);
    const std::string said = readFile(stderrPath);
    std::printf("the damaged player said: %s", said.c_str());
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.rfind("quandelmirot: ", 0), 0u) << said;
    EXPECT_NE(said.find("block Picture1: "), std::string::npos) << said;
    const std::string ending = " at offset 301\n";
    EXPECT_TRUE(said.size() >= ending.size() &&
                said.compare(said.size() - ending.size(), ending.size(), ending) == 0)
        << said;
}

}  // namespace
