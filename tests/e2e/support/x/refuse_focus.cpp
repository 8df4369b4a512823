// Preloaded into the player to stand for a window system that does not hand the keyboard focus
// to a window that asks for it (focus-stealing prevention): requests for the focus, whether
// made to the server or to the window manager (_NET_ACTIVE_WINDOW), are dropped, so the focus
// stays wherever the user and the window manager put it.

#include <dlfcn.h>

#include <X11/Xlib.h>

extern "C" int XSetInputFocus(Display*, Window, int, Time) { return 1; }

extern "C" Status XSendEvent(Display* display, Window window, Bool propagate, long mask,
                             XEvent* event) {
    using Send = Status (*)(Display*, Window, Bool, long, XEvent*);
    static const auto send = reinterpret_cast<Send>(dlsym(RTLD_NEXT, "XSendEvent"));
    if (event->type == ClientMessage &&
        event->xclient.message_type == XInternAtom(display, "_NET_ACTIVE_WINDOW", False)) {
        return 1;
    }
    return send(display, window, propagate, mask, event);
}
