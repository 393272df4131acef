// joystick.cpp - the game's own joystick driver over the Linux joystick
// interface: six seats (joy[0..5]) that sticks take when they are plugged in
// and give back when they are pulled out, at any screen, and that a network
// player can hold as one more device.
//
// The library's own Linux driver opens /dev/input/js0, js1, ... once, at
// start-up, stops at the first number missing and never notices a stick
// that goes: one plugged in later is never seen, one pulled out keeps the
// direction it last reported. This one looks for sticks again twice a
// second, skips missing numbers, and releases a seat whose device fails.
//
// Its readings are those of the library's Linux driver for the first stick:
// an axis value v of -32767..32767 gives pos = v * 127 / 32767, d1 (left or
// up) when v < -8192 and d2 (right or down) when v > 8192; a button reads 1
// while down. Every seat always has the library's layout of a two-axis stick
// with 32 buttons, whatever holds it, so reads of joy[0..5] never leave what
// the library set up.
#include <allegro.h>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <linux/joystick.h>
#include <mutex>
#include <sys/ioctl.h>
#include <unistd.h>
#include "joystick.h"

static int system_ioctl(int fd, unsigned long request, void *arg)
{
    return ioctl(fd, request, arg);
}

static long long monotonic_ms()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

const char *stick_folders[STICK_FOLDERS] = {"/dev/input", "/dev"};
int (*stick_ioctl)(int fd, unsigned long request, void *arg) = system_ioctl;
long long (*stick_clock)() = monotonic_ms;

enum {
    SCAN_MS = 500,       // looks for new sticks at least this often
    SEAT_BUTTONS = 32,   // MAX_JOYSTICK_BUTTONS: a remote's bits, one each
    FULL_PUSH = 32767,   // an axis pushed all the way
    DEAD_ZONE = 8192,    // an axis within it reads neither way
    READS_PER_POLL = 16, // a stick that floods events cannot hold a tick up
    JOY_TYPE_SEATS = AL_ID('D', 'T', 'N', 'X'),
};

enum seat_holder { NOBODY, STICK, REMOTE };

struct seat_state {
    seat_holder holder;
    int fd;           // a stick's open device
    int number;       // the N of a stick's jsN
    int axis[2];      // axes 0 and 1 as last reported, -32767..32767
    unsigned buttons; // one bit a button, bit 0 the first
};

// Everything below is reached from the timer thread, the main thread and a
// network thread: only under this lock.
static std::mutex seats_lock;
static seat_state seats[SEATS];
static long long last_scan;

// ------------------------------------------------------------- the readings

// Shows the seat as the library's Linux driver shows a stick in that state.
static void show(int s)
{
    const seat_state &st = seats[s];
    JOYSTICK_INFO &j = joy[s];
    for (int a = 0; a < 2; a++) {
        JOYSTICK_AXIS_INFO &ax = j.stick[0].axis[a];
        ax.pos = st.axis[a] * 127 / FULL_PUSH;
        ax.d1 = st.axis[a] < -DEAD_ZONE;
        ax.d2 = st.axis[a] > DEAD_ZONE;
    }
    for (int b = 0; b < SEAT_BUTTONS; b++)
        j.button[b].b = (st.buttons >> b) & 1;
}

// Nobody holds the seat: every axis and button released.
static void release(int s)
{
    seats[s] = seat_state{NOBODY, -1, -1, {0, 0}, 0};
}

// Sets up the layout the library's Linux driver gives a two-axis stick.
static void lay_out(int s)
{
    static char button_names[SEAT_BUTTONS][2];
    JOYSTICK_INFO &j = joy[s];
    j.flags = JOYFLAG_ANALOGUE;
    j.num_sticks = 1;
    j.stick[0].flags = JOYFLAG_ANALOGUE | JOYFLAG_SIGNED;
    j.stick[0].num_axis = 2;
    j.stick[0].name = "Stick 1";
    j.stick[0].axis[0].name = "X";
    j.stick[0].axis[1].name = "Y";
    j.num_buttons = SEAT_BUTTONS;
    for (int b = 0; b < SEAT_BUTTONS; b++) {
        button_names[b][0] = (char)('A' + b);
        j.button[b].name = button_names[b];
    }
}

// ----------------------------------------------------------------- devices

// Reads what the seat's stick reported since the last poll; false when the
// stick is gone (its reads fail, or it reports an end that a joystick never
// reaches).
static bool drain(seat_state &st)
{
    js_event e[32];
    for (int r = 0; r < READS_PER_POLL; r++) {
        ssize_t got = read(st.fd, e, sizeof e);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK;
        if (got == 0)
            return false;
        for (size_t k = 0; k < (size_t)got / sizeof e[0]; k++) {
            int type = e[k].type & ~JS_EVENT_INIT;
            if (type == JS_EVENT_BUTTON && e[k].number < SEAT_BUTTONS) {
                unsigned bit = 1u << e[k].number;
                st.buttons = e[k].value ? st.buttons | bit : st.buttons & ~bit;
            } else if (type == JS_EVENT_AXIS && e[k].number < 2) {
                st.axis[e[k].number] = e[k].value;
            }
        }
    }
    return true;
}

// Stick number n, opened from the first folder that has it, if it answers
// as a joystick; -1 otherwise.
static int open_stick(int n)
{
    for (const char *folder : stick_folders) {
        if (!folder)
            continue;
        char path[4096];
        std::snprintf(path, sizeof path, "%s/js%d", folder, n);
        int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        unsigned int version;
        if (stick_ioctl(fd, JSIOCGVERSION, &version) == 0)
            return fd;
        close(fd);
    }
    return -1;
}

static int lowest_free_seat()
{
    for (int s = 0; s < SEATS; s++)
        if (seats[s].holder == NOBODY)
            return s;
    return -1;
}

static bool number_seated(int n)
{
    for (const seat_state &st : seats)
        if (st.holder == STICK && st.number == n)
            return true;
    return false;
}

// Every stick not seated yet takes the lowest free seat, lower numbers first,
// as long as seats are free; a missing number hides no later one.
static void scan()
{
    last_scan = stick_clock();
    for (int n = 0; n < STICK_NUMBERS; n++) {
        int s = lowest_free_seat();
        if (s < 0)
            return;
        if (number_seated(n))
            continue;
        int fd = open_stick(n);
        if (fd < 0)
            continue;
        seats[s] = seat_state{STICK, fd, n, {0, 0}, 0};
        if (!drain(seats[s])) {
            close(fd);
            release(s);
        }
    }
}

// ------------------------------------------------------------------ driver

static int seats_init()
{
    std::lock_guard<std::mutex> hold(seats_lock);
    num_joysticks = SEATS;
    for (int s = 0; s < SEATS; s++) {
        release(s);
        lay_out(s);
    }
    scan();
    for (int s = 0; s < SEATS; s++)
        show(s);
    return 0;
}

static void seats_exit()
{
    std::lock_guard<std::mutex> hold(seats_lock);
    for (int s = 0; s < SEATS; s++) {
        if (seats[s].holder == STICK)
            close(seats[s].fd);
        release(s);
    }
}

static int seats_poll()
{
    std::lock_guard<std::mutex> hold(seats_lock);
    for (int s = 0; s < SEATS; s++)
        if (seats[s].holder == STICK && !drain(seats[s])) {
            close(seats[s].fd);
            release(s); // pulled out: it lets go of everything at once
        }
    if (stick_clock() - last_scan >= SCAN_MS)
        scan();
    for (int s = 0; s < SEATS; s++)
        show(s);
    return 0;
}

static int no_data() { return 0; }
static const char *no_calibration_name(int) { return NULL; }
static int no_calibration(int) { return -1; }

static JOYSTICK_DRIVER seats_driver = {
    JOY_TYPE_SEATS, empty_string, empty_string, "Detonix joysticks",
    seats_init,     seats_exit,   seats_poll,   no_data,
    no_data,        no_calibration_name, no_calibration,
};

// The list the library installs from: this driver, and none.
static _DRIVER_INFO seats_driver_list[] = {
    {JOY_TYPE_SEATS, &seats_driver, TRUE},
    {JOY_TYPE_NONE, &joystick_none, TRUE},
    {0, NULL, 0},
};

static _DRIVER_INFO *seats_drivers() { return seats_driver_list; }

bool install_sticks()
{
    // The library takes its joystick drivers from the system driver's list
    // (under X only its own Linux driver); this one is put in front of it for
    // the installation.
    _DRIVER_INFO *(*library_list)() = system_driver->joystick_drivers;
    system_driver->joystick_drivers = seats_drivers;
    bool installed = install_joystick(JOY_TYPE_SEATS) == 0;
    system_driver->joystick_drivers = library_list;
    return installed;
}

// ------------------------------------------------------------ remote seats

bool seat_taken(int seat)
{
    std::lock_guard<std::mutex> hold(seats_lock);
    return seat >= 0 && seat < SEATS && seats[seat].holder != NOBODY;
}

int take_remote_seat()
{
    std::lock_guard<std::mutex> hold(seats_lock);
    int s = lowest_free_seat();
    if (s >= 0) {
        release(s);
        seats[s].holder = REMOTE;
    }
    return s;
}

static int clamp_unit(int v) { return v < -1 ? -1 : v > 1 ? 1 : v; }

void feed_remote_seat(int seat, int x, int y, unsigned buttons)
{
    std::lock_guard<std::mutex> hold(seats_lock);
    if (seat < 0 || seat >= SEATS || seats[seat].holder != REMOTE)
        return;
    seats[seat].axis[0] = clamp_unit(x) * FULL_PUSH;
    seats[seat].axis[1] = clamp_unit(y) * FULL_PUSH;
    seats[seat].buttons = buttons;
}

void free_remote_seat(int seat)
{
    std::lock_guard<std::mutex> hold(seats_lock);
    if (seat >= 0 && seat < SEATS && seats[seat].holder == REMOTE)
        release(seat);
}
