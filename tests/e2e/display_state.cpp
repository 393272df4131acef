// display_state - what a program can leave changed on the X display, in one
// line to compare before and after it: the keyboard's auto-repeat, the
// screen's size, and the windows shown on it (the root window's mapped
// children). Usage: display_state
#include <X11/Xlib.h>
#include <cstdio>

int main()
{
    Display *d = XOpenDisplay(NULL);
    if (!d) {
        std::fprintf(stderr, "display_state: no display\n");
        return 1;
    }
    XKeyboardState keyboard;
    XGetKeyboardControl(d, &keyboard);
    Window root = DefaultRootWindow(d), parent, *children = NULL;
    unsigned int n = 0, shown = 0;
    if (XQueryTree(d, root, &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n; i++) {
            XWindowAttributes a;
            if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
                shown++;
        }
        XFree(children);
    }
    std::printf("repeat=%s screen=%dx%d windows=%u\n",
                keyboard.global_auto_repeat == AutoRepeatModeOn ? "on" : "off",
                DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d)), shown);
    XCloseDisplay(d);
    return 0;
}
