// SIGTERM, SIGINT, SIGHUP and SIGQUIT end the game by the signal, whatever
// handler the library installed for them, and so does a crash; a child the
// game started (the library's message window) ends with the game. Each case
// runs the game's side in a process of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include "harness.h"
#include "stop.h"

namespace {

// Waits up to two seconds for a child to end; its status, or -1.
int ended_within_2s(pid_t pid)
{
    for (int i = 0; i < 200; i++) {
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return status;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, NULL, 0);
    return -1;
}

// What the library's own handlers do in its place: shut down, then end.
void library_handler(int) { _exit(77); }

// A game process of a test leaves no core file behind when its signal ends it.
void no_core_file()
{
    rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

TEST(StopSignals, EndTheGameByTheSignalItself)
{
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t game = fork();
        ASSERT_GE(game, 0);
        if (game == 0) {
            no_core_file();
            // inherited ignored, as a game started in the background gets SIGINT
            signal(SIGINT, SIG_IGN);
            catch_stop_signals();
            // then allegro_init installs the library's handlers
            signal(sig, library_handler);
            if (write(ready[1], "r", 1) != 1)
                _exit(2);
            for (;;)
                pause();
        }
        char c;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        close(ready[0]);
        close(ready[1]);
        kill(game, sig);
        int status = ended_within_2s(game);
        ASSERT_NE(status, -1) << strsignal(sig) << ": still running 2 s later";
        EXPECT_TRUE(WIFSIGNALED(status)) << strsignal(sig) << ": status " << status;
        EXPECT_EQ(WTERMSIG(status), sig);
    }
}

// A crash, sent or real, ends the game by its own signal at once, not by
// the library's shutdown.
TEST(StopSignals, ACrashEndsTheGameByItsSignal)
{
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, 0}) {
        pid_t game = fork();
        ASSERT_GE(game, 0);
        if (game == 0) {
            no_core_file();
            catch_stop_signals();
            for (int crash : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
                signal(crash, library_handler);
            leave_crashes_to_the_system();
            if (sig)
                raise(sig);
            else // a real fault: a write to a page that allows none
                *(volatile int *)mmap(NULL, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) = 1;
            _exit(3);
        }
        int expected = sig ? sig : SIGSEGV;
        int status = ended_within_2s(game);
        ASSERT_NE(status, -1) << strsignal(expected) << ": still running 2 s later";
        EXPECT_TRUE(WIFSIGNALED(status)) << strsignal(expected) << ": status " << status;
        EXPECT_EQ(WTERMSIG(status), expected);
    }
}

TEST(StopSignals, AChildOfTheGameEndsWithIt)
{
    // this process adopts the orphan, to see how it ends
    pid_t watcher = fork();
    ASSERT_GE(watcher, 0);
    if (watcher == 0) {
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        int pids[2];
        if (pipe(pids) != 0)
            _exit(10);
        pid_t game = fork();
        if (game == 0) {
            catch_stop_signals();
            // as the library starts its message window; the child tells its
            // pid once it runs (past what the game sets up in a child)
            if (fork() == 0) {
                pid_t me = getpid();
                if (write(pids[1], &me, sizeof me) != sizeof me)
                    _exit(2);
                for (;;)
                    pause();
            }
            for (;;)
                pause();
        }
        pid_t child;
        if (read(pids[0], &child, sizeof child) != sizeof child)
            _exit(11);
        kill(game, SIGKILL); // however the game ends
        waitpid(game, NULL, 0);
        int status = ended_within_2s(child);
        if (status == -1)
            _exit(12);
        _exit(WIFSIGNALED(status) ? WTERMSIG(status) == SIGTERM ? 0 : 100 + WTERMSIG(status) : 50 + WEXITSTATUS(status));
    }
    int status;
    ASSERT_EQ(waitpid(watcher, &status, 0), watcher);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the game's child did not end by SIGTERM with the game";
}

} // namespace
