// probe.h - the tests' view of a fighter's private walking state.
#ifndef TEST_PROBE_H
#define TEST_PROBE_H

#include "detonix.h"

struct detonix_probe {
    static int &imagecount(DETONIX &f) { return f.imagecount; }
    static int &imageway(DETONIX &f) { return f.imageway; }
    static int &count(DETONIX &f) { return f.count; }
};

#endif
