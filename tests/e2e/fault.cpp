// fault - a real crash for the end-to-end tests, preloaded into the game
// (LD_PRELOAD) with FAULT_FIFO naming a FIFO: a thread of its own waits for
// a byte on it, then writes through a null pointer, so the game takes the
// very SIGSEGV a bug of its own would raise. The thread takes no other
// signal: those go to the game's own threads as they would without it.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

static void *wait_and_fault(void *fifo)
{
    sigset_t others;
    sigfillset(&others);
    sigdelset(&others, SIGSEGV);
    pthread_sigmask(SIG_BLOCK, &others, NULL);
    int fd = open((const char *)fifo, O_RDONLY);
    char byte;
    if (fd >= 0 && read(fd, &byte, 1) == 1)
        *(volatile int *)(volatile void *)NULL = 1;
    return NULL;
}

__attribute__((constructor)) static void start_fault_thread()
{
    const char *fifo = getenv("FAULT_FIFO");
    pthread_t thread;
    if (fifo && pthread_create(&thread, NULL, wait_and_fault, (void *)fifo) == 0)
        pthread_detach(thread);
}
