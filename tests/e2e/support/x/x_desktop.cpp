/*
 * Drives and observes an X screen for tests through Xlib and XTest: it finds windows, fakes input,
 * runs openbox and holds the keyboard focus. Free functions query the server over a connection the
 * caller passes in, while the classes open their own and use it until they are destroyed. Input
 * events are buffered in order, and sync() waits until the server has handled them. Openbox and
 * FocusKeeper poll in their constructors, so a finished object is ready for use. FocusKeeper then
 * hands its connection to a thread, which must be joined before that connection is used elsewhere
 * again.
 */
#include "x_desktop.hpp"

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

// How long openbox and the focus keeper get to be ready; the messages below say 10 s.
constexpr auto kDesktopReady = std::chrono::seconds(10);
constexpr auto kPollGap = std::chrono::milliseconds(5);

// The keysym of a character: Latin-1 keysyms are the code points themselves, the rest of
// Unicode sits at 0x1000000 + code point.
KeySym keysymOf(char32_t cp) {
    // U+00E9 stays 0xE9, for example, while U+20AC becomes 0x10020AC.
    return cp < 0x100 ? static_cast<KeySym>(cp) : static_cast<KeySym>(0x1000000 + cp);
}

// The one 32-bit value of type `type` of a window's property, if it has one.
std::optional<unsigned long> propertyValue(Display* display, Window window, Atom property,
                                           Atom type) {
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::optional<unsigned long> result;
    // The length of 1 counts 32-bit units. A property that is absent or of another type still
    // gives Success, so the type, format and count must be checked before the data is read.
    if (XGetWindowProperty(display, window, property, 0, 1, False, type, &actualType, &format,
                           &count, &after, &data) == Success &&
        actualType == type && format == 32 && count == 1) {
        // Xlib hands over format 32 items as unsigned long, even where that is 64 bits wide, so
        // the cast must not be to a 32-bit type.
        result = *reinterpret_cast<unsigned long*>(data);
    }
    // Xlib may have allocated data even when the checks above refused it, so it is freed on either
    // path.
    if (data != nullptr) {
        XFree(data);
    }
    return result;
}

std::optional<XWindowId> windowProperty(Display* display, Window window, Atom property) {
    return propertyValue(display, window, property, XA_WINDOW);
}

bool viewable(Display* display, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

std::vector<Window> childrenOf(Display* display, Window window) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> result;
    if (XQueryTree(display, window, &root, &parent, &children, &count) != 0) {
        // A window without children gives a null pointer and a count of 0, which is an empty range
        // here. A failed query also ends in an empty list.
        result.assign(children, children + count);
    }
    if (children != nullptr) {
        XFree(children);
    }
    return result;
}

}  // namespace

bool ScreenRect::contains(int px, int py) const {
    // The right and bottom edges lie outside: with x = 10 and width = 5, px from 10 to 14 is
    // inside and 15 is not.
    return px >= x && px < x + width && py >= y && py < y + height;
}

bool ScreenRect::overlaps(const ScreenRect& other) const {
    // The comparisons are strict, so rectangles that only share an edge do not overlap: x = 0 with
    // width 10 is clear of x = 10.
    return x < other.x + other.width && other.x < x + width && y < other.y + other.height &&
           other.y < y + height;
}

ScreenRect windowOnScreen(XDisplay* display, XWindowId window) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        throw std::runtime_error("no attributes for window " + std::to_string(window));
    }
    int x = 0;
    int y = 0;
    Window child = 0;
    // The position in the attributes is relative to the parent, which may be a window manager's
    // frame, so the window's own origin is translated to root coordinates instead.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

bool isViewable(XDisplay* display, XWindowId window) { return viewable(display, window); }

XWindowId focusedWindow(XDisplay* display) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    return focus;
}

bool hasFocus(XDisplay* display, XWindowId window) {
    Window w = focusedWindow(display);
    const Window root = DefaultRootWindow(display);
    // Climbs from the focused window towards the root. None and PointerRoot are no real windows
    // and cannot be queried. The root ends the walk before it is compared, so asking about the
    // root itself gives false.
    while (w != None && w != PointerRoot && w != root) {
        if (w == window) {
            return true;
        }
        Window r = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, w, &r, &parent, &children, &count) == 0) {
            return false;
        }
        if (children != nullptr) {
            XFree(children);
        }
        w = parent;
    }
    return false;
}

namespace {

// The viewable windows anywhere in the tree for which `wanted` holds, none of them inside
// another one found.
template <typename Wanted>
std::vector<XWindowId> viewableWindowsWhere(Display* display, Wanted wanted) {
    // A window may go between being listed and being queried. With errors noted, those queries
    // merely fail and the window is passed over; Xlib's default handler would end the process.
    noteXErrors();
    std::vector<XWindowId> found;
    // The windows still to visit form a stack, so the tree is walked depth first without
    // recursion. The root itself is never tested.
    std::vector<Window> toVisit = childrenOf(display, DefaultRootWindow(display));
    while (!toVisit.empty()) {
        const Window window = toVisit.back();
        toVisit.pop_back();
        if (!viewable(display, window)) {
            continue;  // and nothing below it is on screen
        }
        if (wanted(window)) {
            found.push_back(window);
            // Its children are not pushed, which keeps windows nested in a found one out of the
            // result.
            continue;
        }
        const std::vector<Window> children = childrenOf(display, window);
        toVisit.insert(toVisit.end(), children.begin(), children.end());
    }
    return found;
}

}  // namespace

std::vector<XWindowId> windowsOfProcess(XDisplay* display, pid_t pid) {
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    return viewableWindowsWhere(display, [&](Window window) {
        // A window without the property gives an empty optional, which equals no number, so it
        // never matches.
        return propertyValue(display, window, pidAtom, XA_CARDINAL) ==
               static_cast<unsigned long>(pid);
    });
}

std::vector<XWindowId> windowsNamed(XDisplay* display, const std::string& name) {
    return viewableWindowsWhere(display, [&](Window window) {
        char* text = nullptr;
        const bool named = XFetchName(display, window, &text) != 0 && text != nullptr;
        // The name is compared only once it is known to be non-null; the comparison is exact, case
        // included.
        const bool same = named && name == text;
        if (text != nullptr) {
            XFree(text);
        }
        return same;
    });
}

SyntheticInput::SyntheticInput(const std::string& display) : connection_(display) {
    Display* d = connection_.get();
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(d, &event, &error, &major, &minor)) {
        throw std::runtime_error("display " + display + " has no XTest extension");
    }
    // Looked up once here, as pressCharacter and releaseCharacter need the same Shift key for
    // every shifted character.
    shiftKeycode_ = XKeysymToKeycode(d, XK_Shift_L);
    int low = 0;
    int high = 0;
    XDisplayKeycodes(d, &low, &high);
    int perKeycode = 0;
    KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(low), high - low + 1, &perKeycode);
    if (map == nullptr || perKeycode <= 0) {
        throw std::runtime_error("the X server gave no keyboard mapping");
    }
    // Runs from the highest keycode down, so that the lowest spare one ends up at the back of the
    // list, where bindSpare takes it first.
    for (int code = high; code >= low; --code) {
        // The map holds perKeycode symbols for each keycode in turn, starting at low. With low = 8
        // and 7 symbols each, keycode 10 starts at index 14.
        const KeySym* syms = map + (code - low) * perKeycode;
        // A key counts as spare only when all its columns are empty; a symbol at any level means
        // that binding it would take something from the keyboard map.
        if (std::all_of(syms, syms + perKeycode, [](KeySym s) { return s == NoSymbol; })) {
            spareKeycodes_.push_back(static_cast<unsigned>(code));
        }
    }
    XFree(map);
}

SyntheticInput::~SyntheticInput() {
    Display* d = connection_.get();
    // Empties the keys this object bound, so that the keyboard map does not keep them after it.
    // The connection is a member and is still open while this body runs.
    for (const auto& [keysym, code] : bound_) {
        KeySym none[2] = {NoSymbol, NoSymbol};
        XChangeKeyboardMapping(d, static_cast<int>(code), 2, none, 1);
    }
    XSync(d, False);
}

SyntheticInput::KeyStroke SyntheticInput::strokeFor(char32_t cp) {
    Display* d = connection_.get();
    const KeySym sym = keysymOf(cp);
    // Own bindings are looked up first, so that the release finds the keycode its press used and a
    // repeated character takes no second spare key.
    if (const auto bound = boundKeycode(sym)) {
        return {*bound, false};
    }
    if (const KeyCode code = XKeysymToKeycode(d, sym); code != 0) {
        // The lookup above may find the symbol at any level of the key, so the level is checked.
        // Level 0 needs no modifier and level 1 needs Shift, as with a and A on one key. A symbol
        // found only elsewhere falls through to a spare key.
        if (XkbKeycodeToKeysym(d, code, 0, 0) == sym) {
            return {code, false};
        }
        if (XkbKeycodeToKeysym(d, code, 0, 1) == sym) {
            return {code, true};
        }
    }
    return {bindSpare(sym), false};
}

std::optional<unsigned> SyntheticInput::boundKeycode(unsigned long keysym) const {
    for (const auto& [bound, code] : bound_) {
        if (bound == keysym) {
            return code;
        }
    }
    return std::nullopt;
}

unsigned SyntheticInput::bindSpare(unsigned long keysym) {
    // Bound to a key of its own as xdotool does: every client hears of the new map before it
    // sees the key, since the server sends the notice first. Unlike xdotool's, the binding stays
    // until this object goes, so that a client that reads its events late (the player, once a
    // pause) still finds the keysym on the key when it asks the server for the new map.
    if (spareKeycodes_.empty()) {
        throw std::runtime_error("no spare keycode left for keysym " + std::to_string(keysym));
    }
    // Taken off the list at once, so that no two keysyms share a keycode.
    const unsigned code = spareKeycodes_.back();
    spareKeycodes_.pop_back();
    // Both levels carry the keysym, so the key gives it with or without Shift held. A lowercase
    // letter alone would get its uppercase form at the second level.
    KeySym both[2] = {keysym, keysym};
    XChangeKeyboardMapping(connection_.get(), static_cast<int>(code), 2, both, 1);
    XSync(connection_.get(), False);
    // Recorded for boundKeycode to find and for the destructor to undo.
    bound_.emplace_back(keysym, code);
    return code;
}

void SyntheticInput::pressCharacter(char32_t cp) {
    const KeyStroke stroke = strokeFor(cp);
    // Shift goes down before the key, so that the key press is already read with it. The last
    // argument of the XTest calls is a delay in milliseconds; CurrentTime is 0, so there is none.
    if (stroke.shift) {
        XTestFakeKeyEvent(connection_.get(), shiftKeycode_, True, CurrentTime);
    }
    XTestFakeKeyEvent(connection_.get(), stroke.keycode, True, CurrentTime);
}

void SyntheticInput::releaseCharacter(char32_t cp) {
    const KeyStroke stroke = strokeFor(cp);
    // The reverse order of the press: the key goes up while Shift is still held.
    XTestFakeKeyEvent(connection_.get(), stroke.keycode, False, CurrentTime);
    if (stroke.shift) {
        XTestFakeKeyEvent(connection_.get(), shiftKeycode_, False, CurrentTime);
    }
}

void SyntheticInput::typeCharacter(char32_t cp) {
    pressCharacter(cp);
    releaseCharacter(cp);
}

void SyntheticInput::tapKey(unsigned long keysym) {
    // 0 stands for no key, which is unambiguous because X keycodes start at 8. An own binding is
    // preferred, then the keyboard map, then a new spare key.
    unsigned code = boundKeycode(keysym).value_or(0);
    if (code == 0) {
        code = XKeysymToKeycode(connection_.get(), keysym);
    }
    if (code == 0) {
        code = bindSpare(keysym);
    }
    XTestFakeKeyEvent(connection_.get(), code, True, CurrentTime);
    XTestFakeKeyEvent(connection_.get(), code, False, CurrentTime);
}

void SyntheticInput::moveTo(int x, int y) {
    // Screen -1 means the screen the pointer is on already.
    XTestFakeMotionEvent(connection_.get(), -1, x, y, CurrentTime);
}

void SyntheticInput::button(int button, bool down) {
    XTestFakeButtonEvent(connection_.get(), static_cast<unsigned>(button), down ? True : False,
                         CurrentTime);
}

void SyntheticInput::sync() { XSync(connection_.get(), False); }

SyntheticInput::AutoRepeat SyntheticInput::autoRepeatFor(char32_t cp) {
    Display* d = connection_.get();
    AutoRepeat result;
    XkbGetAutoRepeatRate(d, XkbUseCoreKbd, &result.delayMs, &result.intervalMs);
    XKeyboardState state;
    XGetKeyboardControl(d, &state);
    // Asking about a character the keyboard map lacks binds it to a spare key, as typing it would.
    const unsigned code = strokeFor(cp).keycode;
    // auto_repeats holds one bit per keycode, eight to a byte: keycode 38 is bit 6 of byte 4. The
    // key repeats only when both this bit and the global switch are on.
    result.on = state.global_auto_repeat == AutoRepeatModeOn &&
                (state.auto_repeats[code / 8] & (1 << (code % 8))) != 0;
    return result;
}

Openbox::Openbox(const std::string& display, const Options& options)
    : directory_(TempPath::Kind::Directory, "e2e-openbox"),
      logPath_((directory_.path() / "openbox.log").string()) {
    const std::string config = (directory_.path() / "rc.xml").string();
    {
        // The stream lives in a block of its own, so that it is closed and its buffer written out
        // before openbox starts and reads the file.
        std::ofstream out(config);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
               "  <focus>\n"
               "    <focusNew>"
            << (options.focusNewWindows ? "yes" : "no")
            << "</focusNew>\n"
               "    <followMouse>no</followMouse>\n"
               "  </focus>\n"
               "  <placement><policy>Smart</policy></placement>\n"
               // No animation: while a window shrinks to its icon or grows back, its frame
               // clips it and a screenshot of it fails.
               "  <theme><name>Clearlooks</name><titleLayout>LC</titleLayout>"
               "<animateIconify>no</animateIconify></theme>\n"
               "  <desktops><number>1</number></desktops>\n"
               "  <mouse>\n"
               "    <context name=\"Close\">\n"
               "      <mousebind button=\"Left\" action=\"Click\"><action name=\"Close\"/>"
               "</mousebind>\n"
               "    </context>\n"
            << (options.focusOnClick
                    ? "    <context name=\"Client\">\n"
                      "      <mousebind button=\"Left\" action=\"Press\"><action name=\"Focus\"/>"
                      "<action name=\"Raise\"/></mousebind>\n"
                      "    </context>\n"
                    : "")
            << "  </mouse>\n"
               "</openbox_config>\n";
        if (!out) {
            throw std::runtime_error("cannot write " + config);
        }
    }
    SpawnOptions spawn;
    spawn.display = display;
    spawn.stderrPath = logPath_;
    // openbox keeps its own log and fontconfig its cache under XDG_CACHE_HOME: here, not in the
    // home folder.
    spawn.environment = {"XDG_CACHE_HOME=" + directory_.path().string()};
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"openbox", "--sm-disable", "--config-file", config}, spawn);

    XConnection x(display);
    Display* d = x.get();
    const Window root = DefaultRootWindow(d);
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    // One deadline covers both waits below, so together they share the 10 s.
    const auto deadline = Clock::now() + kDesktopReady;
    const auto giveUp = [&](const std::string& what) {
        // Stopped here because a constructor that throws never runs ~Openbox. The log is read only
        // afterwards, to include what openbox wrote as it ended.
        process_->stop(SIGTERM, std::chrono::seconds(2));
        throw std::runtime_error("openbox did not " + what +
                                 " within 10 s; it said: " + readFile(logPath_));
    };
    for (;;) {
        if (const auto w = windowProperty(d, root, check)) {
            // Root and the named window must agree: the value on the root alone does not show that
            // the window manager that set it still runs.
            if (windowProperty(d, *w, check) == w) {
                break;
            }
        }
        // The wait for an exit is also the pause between polls, and it ends the loop early when
        // openbox has quit.
        if (process_->waitForExit(kPollGap).has_value() || Clock::now() >= deadline) {
            giveUp("take over the screen");
        }
    }
    // openbox names itself before its event loop runs, and a window mapped in between is never
    // managed. A request only the running loop answers tells when windows may come: the frame
    // extents of a window not yet shown.
    const Window probe = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
    const Atom request = XInternAtom(d, "_NET_REQUEST_FRAME_EXTENTS", False);
    const Atom extents = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
    for (;;) {
        // The request is sent anew each round, as one sent before openbox listens may get no
        // answer. The event masks direct it to the client that manages the root's children.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = probe;
        event.xclient.message_type = request;
        event.xclient.format = 32;
        XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XSync(d, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        // The answer is a property on the probe with four numbers: the left, right, top and bottom
        // widths of the frame.
        const bool answered = XGetWindowProperty(d, probe, extents, 0, 4, False, XA_CARDINAL, &type,
                                                 &format, &count, &after, &data) == Success &&
                              count == 4;
        if (data != nullptr) {
            XFree(data);
        }
        if (answered) {
            break;
        }
        if (process_->waitForExit(kPollGap).has_value() || Clock::now() >= deadline) {
            giveUp("answer a request for frame extents");
        }
    }
    XDestroyWindow(d, probe);
    XSync(d, False);
}

Openbox::~Openbox() { process_->stop(SIGTERM, std::chrono::seconds(3)); }

std::optional<ScreenRect> closeButtonOf(XDisplay* display, XWindowId client) {
    // The frame is the client's ancestor just below the root window.
    const Window root = DefaultRootWindow(display);
    // Climbs until the parent is the root. Without a frame the client is itself a child of the
    // root, so the first round ends the loop with frame unchanged.
    Window frame = client;
    for (;;) {
        Window r = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, frame, &r, &parent, &children, &count) == 0) {
            return std::nullopt;
        }
        if (children != nullptr) {
            XFree(children);
        }
        if (parent == root) {
            break;
        }
        frame = parent;
    }
    if (frame == client) {
        return std::nullopt;  // not reparented: no window manager frames it
    }
    const ScreenRect inside = windowOnScreen(display, client);
    std::optional<ScreenRect> best;
    // Looks at the frame's grandchildren, as the buttons are children of the title bar, which is a
    // child of the frame.
    for (const Window part : childrenOf(display, frame)) {
        for (const Window button : childrenOf(display, part)) {
            if (!viewable(display, button)) {
                continue;
            }
            const ScreenRect r = windowOnScreen(display, button);
            // Allows a slight difference between the sides: 16 by 17 passes, 16 by 19 does not.
            // The minimum width leaves out tiny parts of the frame.
            const bool square = r.width >= 6 && std::abs(r.width - r.height) <= 2;
            // The button must end at or above the client's top edge: with the client at y = 30, a
            // button at y = 5 and 16 high ends at 21 and counts.
            const bool inTitleBar = r.y + r.height <= inside.y;
            if (square && inTitleBar && (!best || r.x > best->x)) {
                best = r;
            }
        }
    }
    return best;
}

FocusKeeper::FocusKeeper(const std::string& display) : connection_(display) {
    Display* d = connection_.get();
    const Window root = DefaultRootWindow(d);
    window_ = XCreateSimpleWindow(d, root, 0, 0, 48, 48, 0, BlackPixel(d, DefaultScreen(d)),
                                  BlackPixel(d, DefaultScreen(d)));
    XSizeHints size{};
    // Marks position and size as the user's choice, which asks a window manager to keep them
    // rather than place the window itself.
    size.flags = USPosition | USSize;
    size.x = 0;
    size.y = 0;
    size.width = 48;
    size.height = 48;
    XSetWMNormalHints(d, window_, &size);
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(d, window_, &hints);
    XStoreName(d, window_, "focus keeper");
    // Selected before the window is mapped, so that no focus change after it appears is missed.
    XSelectInput(d, window_, FocusChangeMask);
    XMapWindow(d, window_);
    XSync(d, False);

    const auto deadline = Clock::now() + kDesktopReady;
    while (!viewable(d, window_) || focusedWindow(d) != window_) {
        if (Clock::now() >= deadline) {
            throw std::runtime_error("the focus keeper's window did not get the focus in 10 s");
        }
        // The server refuses the focus to a window that is not viewable, so it is asked for only
        // once the window is on screen.
        if (viewable(d, window_)) {
            XSetInputFocus(d, window_, RevertToParent, CurrentTime);
            XSync(d, False);
        }
        std::this_thread::sleep_for(kPollGap);
    }
    // Started last, once the window has the focus. From here until the join in the destructor, the
    // thread alone uses the connection; other threads share just the two atomics with it.
    thread_ = std::thread([this] { keep(); });
}

FocusKeeper::~FocusKeeper() {
    // The thread sees the flag within about 20 ms, the time its poll waits at most when nothing
    // arrives. It must have ended before the window is destroyed over the same connection.
    stop_ = true;
    thread_.join();
    XDestroyWindow(connection_.get(), window_);
    XSync(connection_.get(), False);
}

void FocusKeeper::keep() {
    Display* d = connection_.get();
    while (!stop_) {
        // Asks Xlib's own queue before polling the socket: events already read into memory would
        // not wake poll.
        if (XPending(d) == 0) {
            pollfd p{ConnectionNumber(d), POLLIN, 0};
            poll(&p, 1, 20);
            continue;
        }
        XEvent event;
        // FocusOut with NotifyInferior means that the focus went to a child of this window, which
        // is no loss. The server is also asked where the focus is now, since it may have come back
        // since the event was sent.
        XNextEvent(d, &event);
        // Grabs (a window manager's key bindings) move no focus; only a real change counts.
        if (event.type == FocusOut && event.xfocus.mode == NotifyNormal &&
            event.xfocus.detail != NotifyInferior && focusedWindow(d) != window_) {
            XSetInputFocus(d, window_, RevertToParent, CurrentTime);
            XSync(d, False);
            // Counted once the server has handled the request, so a reader who sees the new count
            // knows that the focus was asked for.
            ++takenBack_;
        }
    }
}

TestWindow::TestWindow(const std::string& display, const ScreenRect& where, bool overrideRedirect)
    : connection_(display) {
    Display* d = connection_.get();
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(d, DefaultScreen(d));
    // Set as the window is made, since it decides at mapping time whether a window manager may
    // step in.
    attributes.override_redirect = overrideRedirect ? True : False;
    // A border of 0 makes the window fill `where` exactly. Only the attributes named in the mask
    // are read from the structure.
    window_ =
        XCreateWindow(d, DefaultRootWindow(d), where.x, where.y, static_cast<unsigned>(where.width),
                      static_cast<unsigned>(where.height), 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWBackPixel | CWOverrideRedirect, &attributes);
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(d, window_, &hints);
    XStoreName(d, window_, "test window");
    // The window exists on the server when the constructor returns, so other connections can use
    // its id at once.
    XSync(d, False);
}

TestWindow::~TestWindow() {
    XDestroyWindow(connection_.get(), window_);
    XSync(connection_.get(), False);
}

void TestWindow::map() {
    // Also raises the window to the top of its siblings, so mapping it again brings it back above
    // windows that have since covered it.
    XMapRaised(connection_.get(), window_);
    XSync(connection_.get(), False);
}

void TestWindow::unmap() {
    XUnmapWindow(connection_.get(), window_);
    XSync(connection_.get(), False);
}
