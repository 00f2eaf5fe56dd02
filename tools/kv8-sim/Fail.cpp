/*
 * Ends the process through exit, so stdio buffers are still flushed and atexit handlers run.
 */
#include "Fail.h"

#include <cstdio>
#include <cstdlib>

namespace kv8sim {

void fail(const std::string &what)
{
    std::fprintf(stderr, "kv8-sim: %s\n", what.c_str());
    std::exit(2);
}

} // namespace kv8sim
