#pragma once

#include <string>

namespace kv8sim {

// The module's end of the line, set raw 9600 8N1 without flow control and
// non-blocking. A line that cannot be opened ends the run (fail()).

// A serial device; input and output still queued on it are discarded.
int openDevice(const std::string &path);

struct Pty
{
    int master = -1;
    int slaveHold = -1;     // the simulator's own hold on the slave end
    std::string slavePath;  // what the program opens
};

Pty openPty();

} // namespace kv8sim
