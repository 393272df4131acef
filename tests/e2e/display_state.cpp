// display_state - what a program can leave changed on the X display, in one
// line to compare before and after it: the keyboard's auto-repeat, the
// screen's size, the windows shown on it (the root window's mapped
// children), the first monitor's video mode (XF86VidMode, "none" where the
// server has no such extension) and the monitors' layout (Xinerama, "none"
// where the server reports no monitors). Usage: display_state
//
// display_state cursor: "hidden" when the mouse cursor shows no pixel where
// the pointer is, else "shown".
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/xf86vmode.h>
#include <cstdio>
#include <string>

// The mode the first monitor shows, as WxH.
static std::string first_mode(Display *d)
{
    int event, error, dot_clock;
    XF86VidModeModeLine line;
    if (!XF86VidModeQueryExtension(d, &event, &error) ||
        !XF86VidModeGetModeLine(d, DefaultScreen(d), &dot_clock, &line))
        return "none";
    if (line.privsize > 0)
        XFree(line.c_private);
    return std::to_string(line.hdisplay) + "x" + std::to_string(line.vdisplay);
}

// Every monitor as WxH+X+Y, in the server's order.
static std::string monitors(Display *d)
{
    int event, error, n = 0;
    XineramaScreenInfo *heads = NULL;
    if (XineramaQueryExtension(d, &event, &error) && XineramaIsActive(d))
        heads = XineramaQueryScreens(d, &n);
    if (!heads)
        return "none";
    std::string all;
    for (int i = 0; i < n; i++)
        all += (i ? "," : "") + std::to_string(heads[i].width) + "x" +
               std::to_string(heads[i].height) + "+" + std::to_string(heads[i].x_org) + "+" +
               std::to_string(heads[i].y_org);
    XFree(heads);
    return all;
}

// Whether the cursor where the pointer is shows any pixel.
static const char *cursor(Display *d)
{
    int event, error;
    XFixesCursorImage *c = NULL;
    if (XFixesQueryExtension(d, &event, &error))
        c = XFixesGetCursorImage(d);
    if (!c)
        return "unknown";
    bool seen = false;
    for (int i = 0; i < c->width * c->height; i++)
        seen = seen || (c->pixels[i] >> 24) != 0;
    XFree(c);
    return seen ? "shown" : "hidden";
}

int main(int argc, char **argv)
{
    Display *d = XOpenDisplay(NULL);
    if (!d) {
        std::fprintf(stderr, "display_state: no display\n");
        return 1;
    }
    if (argc == 2 && std::string(argv[1]) == "cursor") {
        std::printf("%s\n", cursor(d));
        XCloseDisplay(d);
        return 0;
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
    std::printf("repeat=%s screen=%dx%d windows=%u mode=%s monitors=%s\n",
                keyboard.global_auto_repeat == AutoRepeatModeOn ? "on" : "off",
                DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d)), shown,
                first_mode(d).c_str(), monitors(d).c_str());
    XCloseDisplay(d);
    return 0;
}
