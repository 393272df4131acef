// fuzz_entry.h - what the network fuzzers' entry points share: their seeds
// written instead of a run when DETONIX_MAKE_SEEDS names a folder, and a
// case that does not hold stopping the run with its reason.
#ifndef FUZZ_ENTRY_H
#define FUZZ_ENTRY_H

#include <cstdio>
#include <cstdlib>

inline void seeds_if_asked(void (*make_seeds)(const char *dir))
{
    if (const char *dir = std::getenv("DETONIX_MAKE_SEEDS")) {
        make_seeds(dir);
        std::exit(0);
    }
}

// For LLVMFuzzerTestOneInput: wrong is the case's verdict, NULL when it holds.
inline int stop_unless_held(const char *fuzzer, const char *wrong)
{
    if (wrong) {
        std::fprintf(stderr, "%s: %s\n", fuzzer, wrong);
        std::abort();
    }
    return 0;
}

#endif
