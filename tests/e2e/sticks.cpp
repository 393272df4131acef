// sticks - joysticks for the end-to-end tests, preloaded into the game
// (LD_PRELOAD): the game's joystick driver opens /dev/input/jsN (or
// /dev/jsN) and gets stick N of the folder named by STICKS_DIR, a FIFO
// named jsN that the test writes 8-byte joystick events into (struct
// js_event). The FIFO is opened read-write, so a read never blocks and never
// sees an end of file; the driver's queries for the version, the number of
// axes and of buttons and the name are answered here. Removing jsN from the
// folder unplugs the stick: from then on its reads and queries fail with
// ENODEV, as those of a real stick do once it is pulled out. With STICKS_READ
// set, every read of a stick that brings events appends "N BYTES" (the
// stick's number, the bytes read) to that file: a test sees when the game
// has taken what it wrote.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/joystick.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

enum { MAX_STICKS = 8, MAX_FD = 1024, AXES = 2, BUTTONS = 8 };

static int stick_of_fd[MAX_FD]; // stick number + 1 of a descriptor, or 0

template <typename F> static F next(const char *name)
{
    return (F)dlsym(RTLD_NEXT, name);
}

// The stick number a joystick path names, or -1 for any other path.
static int stick_of_path(const char *path)
{
    int n;
    char end;
    if (!path || !getenv("STICKS_DIR"))
        return -1;
    if (sscanf(path, "/dev/input/js%d%c", &n, &end) == 1 || sscanf(path, "/dev/js%d%c", &n, &end) == 1)
        return n >= 0 && n < MAX_STICKS ? n : -1;
    return -1;
}

static void fifo_path(char *out, size_t size, int n)
{
    snprintf(out, size, "%s/js%d", getenv("STICKS_DIR"), n);
}

static int stick_of(int fd)
{
    return fd >= 0 && fd < MAX_FD ? stick_of_fd[fd] - 1 : -1;
}

// Still plugged in: its FIFO is still in the folder.
static bool plugged(int n)
{
    char path[4096];
    struct stat st;
    fifo_path(path, sizeof path, n);
    return stat(path, &st) == 0 && S_ISFIFO(st.st_mode);
}

static int open_stick(int n)
{
    char path[4096];
    fifo_path(path, sizeof path, n);
    if (!plugged(n)) {
        errno = ENOENT;
        return -1;
    }
    typedef int (*open_fn)(const char *, int, ...);
    int fd = next<open_fn>("open")(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && fd < MAX_FD)
        stick_of_fd[fd] = n + 1;
    return fd;
}

// A stick's path gives its FIFO; any other path goes to the real call.
static int open_path(const char *real, const char *path, int flags, mode_t mode)
{
    int n = stick_of_path(path);
    if (n >= 0)
        return open_stick(n);
    typedef int (*open_fn)(const char *, int, ...);
    return next<open_fn>(real)(path, flags, mode);
}

static bool needs_mode(int flags) { return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE; }

extern "C" {

int open(const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    mode_t mode = needs_mode(flags) ? va_arg(ap, mode_t) : 0;
    va_end(ap);
    return open_path("open", path, flags, mode);
}

int open64(const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    mode_t mode = needs_mode(flags) ? va_arg(ap, mode_t) : 0;
    va_end(ap);
    return open_path("open64", path, flags, mode);
}

int ioctl(int fd, unsigned long request, ...)
{
    va_list ap;
    va_start(ap, request);
    void *arg = va_arg(ap, void *);
    va_end(ap);
    int n = stick_of(fd);
    if (n < 0) {
        typedef int (*ioctl_fn)(int, unsigned long, ...);
        return next<ioctl_fn>("ioctl")(fd, request, arg);
    }
    if (!plugged(n)) {
        errno = ENODEV;
        return -1;
    }
    if (request == JSIOCGVERSION) {
        *(unsigned int *)arg = JS_VERSION;
        return 0;
    }
    if (request == JSIOCGAXES) {
        *(unsigned char *)arg = AXES;
        return 0;
    }
    if (request == JSIOCGBUTTONS) {
        *(unsigned char *)arg = BUTTONS;
        return 0;
    }
    if (_IOC_TYPE(request) == 'j' && _IOC_NR(request) == _IOC_NR(JSIOCGNAME(0))) {
        size_t len = _IOC_SIZE(request);
        char name[32];
        snprintf(name, sizeof name, "Test stick %d", n);
        strncpy((char *)arg, name, len);
        if (len)
            ((char *)arg)[len - 1] = 0;
        return (int)strlen((char *)arg);
    }
    errno = EINVAL;
    return -1;
}

ssize_t read(int fd, void *buf, size_t count)
{
    int n = stick_of(fd);
    if (n >= 0 && !plugged(n)) {
        errno = ENODEV;
        return -1;
    }
    typedef ssize_t (*read_fn)(int, void *, size_t);
    ssize_t got = next<read_fn>("read")(fd, buf, count);
    const char *log = getenv("STICKS_READ");
    if (n >= 0 && got > 0 && log) {
        typedef int (*open_fn)(const char *, int, ...);
        int out = next<open_fn>("open")(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (out >= 0) {
            char line[32];
            int len = snprintf(line, sizeof line, "%d %zd\n", n, got);
            if (write(out, line, (size_t)len) != len) {
                // a test that reads the file then sees too little, and fails
            }
            next<int (*)(int)>("close")(out);
        }
    }
    return got;
}

int close(int fd)
{
    if (fd >= 0 && fd < MAX_FD)
        stick_of_fd[fd] = 0;
    typedef int (*close_fn)(int);
    return next<close_fn>("close")(fd);
}
}
