#pragma once

#include <cstdint>

namespace kv8sim {

constexpr std::uint64_t NsPerMs = 1000000;

// Time since the first call, on the monotonic clock. Nanoseconds: at 9600 Bd
// a byte takes 1041666.7 ns, and whole milliseconds would add up to a visible
// error over a 38-byte block.
std::uint64_t nowNs();
std::uint64_t nowMs();

} // namespace kv8sim
