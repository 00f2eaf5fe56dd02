#pragma once

#include "Kv8Module.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kv8sim {

// The command line, as --help describes it.
struct Options
{
    std::string device;
    std::uint8_t versionByte = 0x1A;
    std::string configInit;
    std::string configFile;
    std::string soundFile;
    std::uint8_t soundInit = 0xFF;
    std::uint8_t eraseValue = 0xFF;
    bool flashAnd = false;
    unsigned replyDelayMs = 5;
    bool jitter = false;
    unsigned jitterMinMs = 0;
    unsigned jitterMaxMs = 0;
    unsigned seed = 1;
    unsigned usbLatencyMs = 0;
    unsigned eraseMs = 0;
    unsigned blockMs = 0;
    unsigned baud = 0;
    unsigned frameGapMs = 150;
    std::set<unsigned> drop;
    unsigned dropEvery = 0;
    std::set<unsigned> lose;
    std::map<unsigned, unsigned> delayAt;
    std::set<unsigned> repeat;
    unsigned repeatAfterMs = 200;
    std::string corruptConfig;
    unsigned splitMs = 0;
    bool split = false;
    Bytes stray;
    std::set<unsigned> strayAt;
    std::set<unsigned> floodAt;
    unsigned floodSize = 150;
    unsigned muteAfter = 0;
    Bytes muteFrom;
    unsigned hangupAfter = 0;
    bool exitOnHangup = false;
    std::string replay;
    std::string log;
    std::string dumpConfig;
    std::string dumpSound;
    std::string dumpWav;
};

// Parses the command line. --help and --version print and exit with status 0;
// a bad option ends the run with status 2 (fail()).
Options parseOptions(int argc, char **argv);

// An ADDR=VAL[,ADDR=VAL...] list, each number within its maximum; opt names
// the option in error messages. Empty for an empty string.
std::vector<std::pair<unsigned long, unsigned long>> parsePairs(const std::string &s, unsigned long maxKey,
                                                                unsigned long maxValue, const char *opt);

} // namespace kv8sim
