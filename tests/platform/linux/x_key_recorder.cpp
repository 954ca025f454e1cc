// A stand-in for a screen locker: maps a window, grabs the keyboard and
// prints what each key press reads as, one line each: its text in UTF-8,
// "<Return>" for Return, "<keysym 0x...>" for anything without text.
// Prints "ready" once the grab holds. Usage: x_key_recorder DISPLAY
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>

namespace {

bool grabKeyboard(Display* display, Window window) {
    // The window must be viewable first; the server says so by mapping it.
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (XGrabKeyboard(display, window, True, GrabModeAsync, GrabModeAsync, CurrentTime) ==
            GrabSuccess) {
            return true;
        }
        XEvent event;
        XNextEvent(display, &event);
    }
    return false;
}

void printKey(XKeyEvent& event) {
    char ignored[32];
    KeySym keysym = NoSymbol;
    XLookupString(&event, ignored, sizeof ignored, &keysym, nullptr);
    if (IsModifierKey(keysym)) return;
    if (keysym == XK_Return) {
        std::puts("<Return>");
    } else if (char text[8];
               xkb_keysym_to_utf8(static_cast<xkb_keysym_t>(keysym), text, sizeof text) > 1) {
        std::puts(text);
    } else {
        std::printf("<keysym 0x%lx>\n", keysym);
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    Display* display = XOpenDisplay(argv[1]);
    if (display == nullptr) return 1;
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 100, 100, 0, 0, 0);
    XSelectInput(display, window, KeyPressMask | StructureNotifyMask);
    XMapWindow(display, window);
    if (!grabKeyboard(display, window)) return 1;
    std::puts("ready");
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MappingNotify) XRefreshKeyboardMapping(&event.xmapping);
        if (event.type == KeyPress) printKey(event.xkey);
    }
}
