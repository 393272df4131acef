// answer_time - how long a game takes to answer a key on its own screen:
// the key goes down (through XTest, as a player's would), and the screen
// area of the fighter is read again and again until it changes. Left and
// right in turn, so the fighter walks back and forth between two cells.
//
//   answer_time WxH+X+Y COUNT
//
// On $DISPLAY. Prints each answer in ms, then "median MS".
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

typedef std::chrono::steady_clock Clock;

static std::vector<char> area(Display *d, int x, int y, int w, int h)
{
    XImage *img = XGetImage(d, DefaultRootWindow(d), x, y, (unsigned)w, (unsigned)h, AllPlanes,
                            ZPixmap);
    std::vector<char> bytes;
    if (img) {
        bytes.assign(img->data, img->data + (size_t)img->bytes_per_line * h);
        XDestroyImage(img);
    }
    return bytes;
}

int main(int argc, char **argv)
{
    int w, h, x, y;
    if (argc < 3 || std::sscanf(argv[1], "%dx%d+%d+%d", &w, &h, &x, &y) != 4) {
        std::fprintf(stderr, "usage: answer_time WxH+X+Y COUNT\n");
        return 2;
    }
    int count = std::atoi(argv[2]);
    Display *d = XOpenDisplay(NULL);
    if (!d)
        return 1;
    std::vector<double> answers;
    for (int i = 0; i < count; i++) {
        KeyCode key = XKeysymToKeycode(d, i % 2 ? XK_Right : XK_Left);
        std::this_thread::sleep_for(std::chrono::milliseconds(600)); // at rest
        std::vector<char> before = area(d, x, y, w, h);
        XTestFakeKeyEvent(d, key, True, CurrentTime);
        XFlush(d);
        Clock::time_point down = Clock::now();
        double ms = -1;
        while (Clock::now() - down < std::chrono::seconds(2)) {
            if (area(d, x, y, w, h) != before) {
                ms = std::chrono::duration<double, std::milli>(Clock::now() - down).count();
                break;
            }
            // looked at every millisecond: the watching takes no core from the game
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        XTestFakeKeyEvent(d, key, False, CurrentTime);
        XFlush(d);
        if (ms >= 0) {
            answers.push_back(ms);
            std::printf("%.1f\n", ms);
        } else {
            std::printf("none\n");
        }
    }
    XCloseDisplay(d);
    if (answers.empty())
        return 1;
    std::sort(answers.begin(), answers.end());
    size_t n = answers.size();
    std::printf("median %.1f\n", n % 2 ? answers[n / 2] : (answers[n / 2 - 1] + answers[n / 2]) / 2);
    return 0;
}
