#pragma once

#include <cstdio>
#include <cstdlib>

// A broken invariant is a finding: abort() is what libFuzzer (and the replay
// driver's exit status) reports as a crash, with the input saved.
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)
