/*
 * Measures milliseconds and nanoseconds from one shared start, set once on the first call and read
 * before the current time, so the difference is never negative.
 */
#include "Clock.h"

#include <time.h>

namespace kv8sim {

std::uint64_t nowNs()
{
    static const timespec start = [] {
        timespec s;
        clock_gettime(CLOCK_MONOTONIC, &s);
        return s;
    }();
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::uint64_t(t.tv_sec - start.tv_sec) * 1000000000ull + std::uint64_t(t.tv_nsec) -
           std::uint64_t(start.tv_nsec);
}

std::uint64_t nowMs() { return nowNs() / 1000000; }

} // namespace kv8sim
