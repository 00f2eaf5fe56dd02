// kv8-sim: plays a KV8 level-crossing module on a pseudo-terminal or a
// serial device, with fault injection and dumps of what it was sent.

#include "Clock.h"
#include "Options.h"
#include "Simulator.h"

int main(int argc, char **argv)
{
    // Starts the clock: the traffic log counts from the program's start.
    kv8sim::nowMs();
    const kv8sim::Options options = kv8sim::parseOptions(argc, argv);
    kv8sim::Simulator simulator(options);
    simulator.setUp();
    return simulator.run();
}
