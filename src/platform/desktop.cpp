// desktop.cpp - the player's desktop, left as it is: the game never changes
// a monitor's mode. Full screen is a window of the primary monitor's own
// size at its place, without a frame, which a window manager is asked to
// show full screen; the presentation fits the picture into it.
//
// Both steps talk to the X server over a connection of their own, so they
// never race the library's event thread on its connection.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include "desktop.h"
#include "drawing.h"
#include <xalleg.h>

bool primary_monitor(screen_area &monitor)
{
    Display *d = XOpenDisplay(NULL);
    if (!d)
        return false;
    monitor = {0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))};
    int event, error, n = 0;
    // the server lists the primary monitor first
    XineramaScreenInfo *heads = NULL;
    if (XineramaQueryExtension(d, &event, &error) && XineramaIsActive(d))
        heads = XineramaQueryScreens(d, &n);
    if (heads && n > 0)
        monitor = {heads[0].x_org, heads[0].y_org, heads[0].width, heads[0].height};
    if (heads)
        XFree(heads);
    XCloseDisplay(d);
    return true;
}

// An X error on our own connection (a window manager may have taken the
// window away for a moment) only means that request did nothing.
static int ignore_error(Display *, XErrorEvent *)
{
    return 0;
}

// A request of the window manager's protocol about window w.
static void ask_window_manager(Display *d, Window w, const char *request, long a, long b)
{
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, request, False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = a;
    e.xclient.data.l[1] = b;
    e.xclient.data.l[3] = 1; // from an application
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &e);
}

void take_the_desktop(const screen_area *monitor)
{
    Display *d = XOpenDisplay(NULL);
    if (!d || _xwin.wm_window == None) {
        if (d)
            XCloseDisplay(d);
        return;
    }
    XErrorHandler before = XSetErrorHandler(ignore_error);
    Window top = _xwin.wm_window;
    if (monitor) {
        XMoveWindow(d, top, monitor->x, monitor->y);
        // no title bar or border: flags = decorations given, decorations = none
        long motif[5] = {2, 0, 0, 0, 0};
        Atom hints = XInternAtom(d, "_MOTIF_WM_HINTS", False);
        XChangeProperty(d, top, hints, hints, 32, PropModeReplace, (unsigned char *)motif, 5);
        ask_window_manager(d, top, "_NET_WM_STATE", 1 /* add */,
                           (long)XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False));
    }
    XRaiseWindow(d, top);
    ask_window_manager(d, top, "_NET_ACTIVE_WINDOW", 1, CurrentTime);
    // the keys reach the game at once, no click first; once the window is
    // gone the keys follow the pointer again, as on a bare server
    XSetInputFocus(d, _xwin.window, RevertToPointerRoot, CurrentTime);
    XSync(d, False);
    XSetErrorHandler(before);
    XCloseDisplay(d);
}
