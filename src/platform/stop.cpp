// stop.cpp - the signals that end the game end it at once, whatever it is
// doing, and leave the display as it found it.
//
// The library's own handlers shut it down inside the signal handler, which
// can hang, and leave a message window it opened standing. Instead SIGTERM,
// SIGINT, SIGHUP and SIGQUIT are blocked in every thread and taken by one
// thread of their own (sigwait), which ends the process by the signal
// itself, so the parent sees the usual status (128 + the signal's number).
// A crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) gets the system's own
// action back from the library: the game never changes a monitor's mode, so
// there is nothing to put back, and the library's shutdown in the middle of a
// fault could only hang or turn it into another signal. The game's windows go
// with the process; a child it started (the library's message window) is
// ended by the kernel when the game ends, however it ends.
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>
#include "stop.h"

static const int STOP_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
static const int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

static sigset_t stop_signals;
static pid_t game;
void (*on_stop_signal)() = NULL;

static void *watch_stop(void *)
{
    int sig = 0;
    while (sigwait(&stop_signals, &sig) != 0) {
    }
    if (on_stop_signal)
        on_stop_signal();
    signal(sig, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    pthread_sigmask(SIG_UNBLOCK, &one, NULL);
    raise(sig);
    _exit(128 + sig); // not reached: the signal ends the process
}

// In a child the game starts: the signals as usual, and the end of the game
// ends it too (it may have ended already, before the request took hold).
static void in_child()
{
    for (int sig : STOP_SIGNALS)
        signal(sig, SIG_DFL);
    sigprocmask(SIG_UNBLOCK, &stop_signals, NULL);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != game)
        _exit(1);
}

void catch_stop_signals()
{
    game = getpid();
    sigemptyset(&stop_signals);
    for (int sig : STOP_SIGNALS)
        sigaddset(&stop_signals, sig);
    // before any other thread starts, so that every one inherits the mask
    pthread_sigmask(SIG_BLOCK, &stop_signals, NULL);
    pthread_atfork(NULL, NULL, in_child);
    pthread_t watcher;
    pthread_create(&watcher, NULL, watch_stop, NULL);
    pthread_detach(watcher);
}

void leave_crashes_to_the_system()
{
    for (int sig : CRASH_SIGNALS)
        signal(sig, SIG_DFL);
}
