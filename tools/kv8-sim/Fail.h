#pragma once

#include <string>

namespace kv8sim {

// Says what went wrong on stderr ("kv8-sim: ...") and exits with status 2:
// a bad option or a line or file that cannot be used ends the run at once.
[[noreturn]] void fail(const std::string &what);

} // namespace kv8sim
