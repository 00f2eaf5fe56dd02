/*
 * Turns the command line into an Options value and ends the run through fail() at the first
 * argument it can't accept. parseOptions walks argv once from left to right, while the helpers cut
 * lists at their separators and pass every number through one strict reader with an upper limit.
 * Files are not opened here. The ADDR=VAL lists of --config-init and --corrupt-config are kept as
 * text until Simulator::setUp runs parsePairs on them, so a malformed pair there is reported only
 * at that later point.
 */
#include "Options.h"

#include "Fail.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace kv8sim {

namespace {

// The defaults quoted here repeat the initialisers in struct Options (reply delay 5, frame gap
// 150, repeat 200, flood 150), so both places have to change together. The same holds for option
// names and the if chain in parseOptions. The text is printed with fputs, so a percent sign in it
// would need no escaping.
const char Usage[] =
    "Usage: kv8-sim [options]\n"
    "Plays a KV8 module. Without --device it opens a pseudo-terminal and prints\n"
    "\"PTY <slave path>\" as the first line of stdout (\"DEVICE <path>\" with --device).\n"
    "Numbers are decimal or 0x-prefixed hex. LIST is N[,N...]; list options repeat.\n"
    "Frames are counted from 1 in arrival order; every frame with '@'...'*' or\n"
    "'$'...'*' framing counts (T, X, malformed frames and wrong-checksum blocks too),\n"
    "skipped garbage does not.\n"
    "\n"
    "Line:\n"
    "  --device PATH        use this serial device (set raw 9600 8N1, no flow control)\n"
    "  --baud N             model the wire at N baud, 10 bit times a byte (8N1): a frame\n"
    "                       counts as received only when its last byte has crossed the\n"
    "                       line; reply bytes are handed over one at a time, each when\n"
    "                       its 10 bit times end; replies never overlap (default: off,\n"
    "                       bytes pass at once)\n"
    "  --usb-latency-ms N   hand the module's bytes to the program in bursts every N ms,\n"
    "                       as a USB adapter's latency timer does (default: at once)\n"
    "\n"
    "Module:\n"
    "  --version-byte N     third byte of the version reply \"VK<N>*\" (default 0x1A)\n"
    "  --config-init LIST   configuration start values, ADDR=VAL[,ADDR=VAL...]\n"
    "  --config-file FILE   configuration start values, 256-byte binary file\n"
    "                       (the format --dump-config writes); --config-init applies after\n"
    "  --sound-file FILE    sound memory start contents, raw bytes from 0x1000 on\n"
    "  --sound-init N       sound memory start fill (default 0xFF, erased flash)\n"
    "  --erase-value N      value an E command leaves in its 64 bytes (default 0xFF)\n"
    "  --flash-and          a block can only clear bits (NOR flash): written without\n"
    "                       an erase before it, it leaves old AND new\n"
    "  --reply-delay-ms MS  delay from a frame to its reply, every frame (default 5)\n"
    "  --reply-jitter-ms MIN-MAX\n"
    "                       each reply's delay drawn at random from MIN to MAX ms instead\n"
    "  --seed N             seed of those draws (default 1): the same seed, the same delays\n"
    "  --erase-ms MS        the module's time to erase, added before an E reply (default 0)\n"
    "  --block-ms MS        the module's time to store a sound block, added before its\n"
    "                       reply (default 0)\n"
    "  --frame-gap-ms MS    a partial frame is dropped after MS without bytes (default 150)\n"
    "\n"
    "Faults:\n"
    "  --drop LIST          no reply to these frames (the frame is still executed)\n"
    "  --drop-every N       no reply to frames N, 2N, 3N, ...\n"
    "  --lose LIST          these frames are lost on the line: not executed, not answered\n"
    "  --delay-at N=MS[,N=MS...]\n"
    "                       reply delay for these frames (instead of --reply-delay-ms)\n"
    "  --repeat-reply LIST  answer these frames twice: the same reply again later\n"
    "  --repeat-after-ms MS the repeat leaves MS after the reply went out (default 200)\n"
    "  --corrupt-config ADDR=VAL[,ADDR=VAL...]\n"
    "                       a W to ADDR stores VAL whatever it sends, and is acknowledged\n"
    "  --split-reply MS     send each reply byte by byte, MS apart\n"
    "  --stray-bytes HEX    put these bytes (e.g. \"00\" or \"55AA\") in front of replies\n"
    "  --stray-at LIST      only in front of the replies to these frames (default: all)\n"
    "  --flood-at LIST      on these frames send a garbage burst before the reply, in one\n"
    "                       write (byte by byte with --baud)\n"
    "  --flood-size N       length of the burst (default 150)\n"
    "  --mute-after N       frames after the N-th are neither executed nor answered\n"
    "  --mute-from HEX      the first frame of these bytes (e.g. \"4057143C14302A\") and\n"
    "                       every frame after it are neither executed nor answered\n"
    "  --hangup-after N     close the line 200 ms after the N-th frame's reply went out\n"
    "                       (later frames are ignored), like an unplugged adapter\n"
    "  --exit-on-hangup     end the program at that hangup (dumps written); by default it\n"
    "                       keeps running without a line until SIGTERM/SIGINT\n"
    "\n"
    "Replay:\n"
    "  --replay FILE        play the module's side of a line trace that Navelo CFG wrote\n"
    "                       (navelo-cli --trace, TraceFile=): each frame received is\n"
    "                       matched with the next recorded frame of the same bytes, and\n"
    "                       what the program received after that frame is sent with its\n"
    "                       recorded delays from it, replies, repeats and noise alike;\n"
    "                       bytes recorded before the first frame go at their times from\n"
    "                       the start. A frame sent again where the recording went on is\n"
    "                       answered with the reply recorded after it, as a module would.\n"
    "                       Nothing is executed and no module option or fault\n"
    "                       applies; --baud and --usb-latency-ms still shape the line\n"
    "\n"
    "Evidence (dumps are written on SIGTERM, SIGINT or SIGHUP, and at --exit-on-hangup):\n"
    "  --log FILE           traffic log, one line per frame or reply, '-' for stderr; at\n"
    "                       the end an END line and \"# bytes rx N tx M\" (bytes read from\n"
    "                       the program, bytes written to it)\n"
    "  --dump-config FILE   the 256 configuration bytes, binary, byte i = address i\n"
    "  --dump-sound FILE    sound memory 0x1000..0x7FFF, raw, 28672 bytes\n"
    "  --dump-wav FILE      sound memory as a 22050 Hz 8-bit unsigned mono WAV\n"
    "  --help               this text\n"
    "  --version            the version of Navelo CFG this simulator belongs to\n";

// Accepts a string only if the whole of it is one number from 0 to max; otherwise the run ends
// with a message naming opt. Callers rely on max to make their narrowing casts lossless: with 0xFF
// as the limit, "256" is refused instead of becoming 0.
unsigned long number(const std::string &s, unsigned long max, const char *opt)
{
    // The base is chosen here rather than by strtoul's base 0, which would read a leading zero as
    // octal: "010" is ten. A bare "0x" counts as decimal, stops at the x and is refused below.
    const bool isHex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    char *end = nullptr;
    // strtoul sets errno on overflow but never clears it, so a value left by an earlier call would
    // look like a failure.
    errno = 0;
    const unsigned long v = std::strtoul(s.c_str(), &end, isHex ? 16 : 10);
    // strtoul accepts a minus sign and wraps the result into the unsigned range, hence the
    // separate test for it. A non-zero *end means text was left over, as in "12ms".
    if (s.empty() || s[0] == '-' || errno || *end || v > max)
        fail(std::string("bad number \"") + s + "\" for " + opt);
    return v;
}

// Keeps empty items, so "1,,2" gives three strings and an empty input gives one empty string.
// Callers pass the items on to number() or look for '=' in them, which turns a doubled or trailing
// comma into an error instead of skipping it.
std::vector<std::string> split(const std::string &s, char sep)
{
    std::vector<std::string> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = s.find(sep, from);
        // For the last item at is npos, so the length is huge and substr cuts it to what remains.
        out.push_back(s.substr(from, at - from));
        if (at == std::string::npos)
            return out;
        from = at + 1;
    }
}

// Adds to what is already in the set, which is how a repeated option accumulates: "--drop 3,5
// --drop 5,9" leaves 3, 5 and 9.
void addList(std::set<unsigned> &to, const std::string &s, const char *opt)
{
    for (const std::string &item : split(s, ','))
        to.insert(unsigned(number(item, 0xFFFFFFFFul, opt)));
}

// Spaces and colons are dropped before pairing, so "55AA", "55 AA" and "55:AA" all give the bytes
// 0x55 0xAA. An empty string gives no bytes, which the simulator treats as the option not being
// set.
Bytes hexBytes(const std::string &s, const char *opt)
{
    std::string digits;
    for (char c : s)
        if (c != ' ' && c != ':')
            digits += c;
    if (digits.size() % 2)
        fail(std::string(opt) + " needs an even number of hex digits");
    Bytes out;
    // The prefix makes number() read the pair as hex. A pair such as "G1" becomes "0xG1", where
    // parsing stops at the x, so it is refused.
    for (std::size_t i = 0; i < digits.size(); i += 2)
        out.push_back(std::uint8_t(number("0x" + digits.substr(i, 2), 0xFF, opt)));
    return out;
}

} // namespace

// Keeps the pairs in the order written, duplicates included. Simulator::setUp stores them one
// after another, so for "5=1,5=2" address 5 ends up with 2.
std::vector<std::pair<unsigned long, unsigned long>> parsePairs(const std::string &s, unsigned long maxKey,
                                                                unsigned long maxValue, const char *opt)
{
    std::vector<std::pair<unsigned long, unsigned long>> out;
    // Without this, split would return one empty item and the missing '=' would end the run. setUp
    // passes an empty string whenever the option was not given.
    if (s.empty())
        return out;
    for (const std::string &item : split(s, ',')) {
        // Only the first '=' separates. In "5=6=7" the value is "6=7", which number() refuses.
        const std::size_t eq = item.find('=');
        if (eq == std::string::npos)
            fail(std::string(opt) + " wants N=VALUE, got \"" + item + "\"");
        out.emplace_back(number(item.substr(0, eq), maxKey, opt), number(item.substr(eq + 1), maxValue, opt));
    }
    return out;
}

// Options may come in any order. Frame lists, --config-init and --corrupt-config add to earlier
// uses, whereas a plain value or --stray-bytes replaces the earlier one. Each cast to a smaller
// type is preceded by a limit that fits it.
Options parseOptions(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Advances the loop's own i, so the value is not looked at again as an option. It is taken
        // whatever it looks like: "--log --drop" logs to a file named "--drop". Call it once per
        // option, as each call consumes an argument.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                fail(a + " needs a value");
            return argv[++i];
        };
        auto num = [&](unsigned long max) { return number(value(), max, a.c_str()); };
        // Takes effect as soon as it is reached: a bad option before it still ends the run with an
        // error, and anything after it is never looked at.
        if (a == "--help" || a == "-h") {
            std::fputs(Usage, stdout);
            std::exit(0);
        } else if (a == "--version") {
            // NAVELO_VERSION has to be a string literal, because it is joined to its neighbours at
            // compile time.
            std::fputs("kv8-sim (Navelo CFG) " NAVELO_VERSION "\n", stdout);
            std::exit(0);
        } else if (a == "--device") o.device = value();
        else if (a == "--version-byte") o.versionByte = std::uint8_t(num(0xFF));
        else if (a == "--config-init") o.configInit += (o.configInit.empty() ? "" : ",") + value();
        else if (a == "--config-file") o.configFile = value();
        else if (a == "--sound-file") o.soundFile = value();
        else if (a == "--sound-init") o.soundInit = std::uint8_t(num(0xFF));
        else if (a == "--erase-value") o.eraseValue = std::uint8_t(num(0xFF));
        else if (a == "--flash-and") o.flashAnd = true;
        else if (a == "--reply-delay-ms") o.replyDelayMs = unsigned(num(600000));
        else if (a == "--reply-jitter-ms") {
            // Cut at the first '-': "5-30" gives 5 and 30. A leading minus leaves MIN empty, and
            // "5--30" leaves "-30" as MAX; number() refuses both.
            const std::string range = value();
            const std::size_t dash = range.find('-');
            if (dash == std::string::npos)
                fail("--reply-jitter-ms wants MIN-MAX, got \"" + range + "\"");
            o.jitterMinMs = unsigned(number(range.substr(0, dash), 600000, "--reply-jitter-ms"));
            o.jitterMaxMs = unsigned(number(range.substr(dash + 1), 600000, "--reply-jitter-ms"));
            // std::uniform_int_distribution, which draws the delay in onPiece, requires MIN <=
            // MAX. Equal bounds are fine and give a constant delay.
            if (o.jitterMaxMs < o.jitterMinMs)
                fail("--reply-jitter-ms wants MIN no greater than MAX");
            // A flag of its own, because 0-0 is a valid range and equals the default bounds.
            o.jitter = true;
        }
        else if (a == "--seed") o.seed = unsigned(num(0xFFFFFFFFul));
        else if (a == "--usb-latency-ms") {
            // Zero stands for "no latency timer" in the simulator, so it can't also be accepted as
            // a period.
            o.usbLatencyMs = unsigned(num(10000));
            if (o.usbLatencyMs == 0)
                fail("--usb-latency-ms needs a time above 0");
        }
        else if (a == "--frame-gap-ms") o.frameGapMs = unsigned(num(600000));
        else if (a == "--erase-ms") o.eraseMs = unsigned(num(600000));
        else if (a == "--block-ms") o.blockMs = unsigned(num(600000));
        else if (a == "--baud") {
            // setUp divides by this rate and takes 0 as "no wire model". At 9600 a byte lasts
            // 1041667 ns after rounding up; the upper limit here still leaves 1000 ns a byte.
            o.baud = unsigned(num(10000000));
            if (o.baud == 0)
                fail("--baud needs a rate above 0");
        }
        else if (a == "--lose") addList(o.lose, value(), "--lose");
        else if (a == "--delay-at") {
            // Assigning through the map lets a later entry win: "3=500,3=20" leaves 20 ms for
            // frame 3.
            for (const auto &kv : parsePairs(value(), 0xFFFFFFFFul, 600000, "--delay-at"))
                o.delayAt[unsigned(kv.first)] = unsigned(kv.second);
        }
        else if (a == "--repeat-reply") addList(o.repeat, value(), "--repeat-reply");
        else if (a == "--repeat-after-ms") o.repeatAfterMs = unsigned(num(600000));
        else if (a == "--corrupt-config") o.corruptConfig += (o.corruptConfig.empty() ? "" : ",") + value();
        else if (a == "--drop") addList(o.drop, value(), "--drop");
        else if (a == "--drop-every") o.dropEvery = unsigned(num(0xFFFFFFFFul));
        else if (a == "--split-reply") { o.splitMs = unsigned(num(600000)); o.split = true; }
        else if (a == "--stray-bytes") o.stray = hexBytes(value(), "--stray-bytes");
        else if (a == "--stray-at") addList(o.strayAt, value(), "--stray-at");
        else if (a == "--flood-at") addList(o.floodAt, value(), "--flood-at");
        else if (a == "--flood-size") o.floodSize = unsigned(num(65536));
        else if (a == "--mute-after") o.muteAfter = unsigned(num(0xFFFFFFFFul));
        else if (a == "--mute-from") o.muteFrom = hexBytes(value(), "--mute-from");
        else if (a == "--hangup-after") o.hangupAfter = unsigned(num(0xFFFFFFFFul));
        else if (a == "--exit-on-hangup") o.exitOnHangup = true;
        else if (a == "--replay") o.replay = value();
        else if (a == "--log") o.log = value();
        else if (a == "--dump-config") o.dumpConfig = value();
        else if (a == "--dump-sound") o.dumpSound = value();
        else if (a == "--dump-wav") o.dumpWav = value();
        else fail("unknown option " + a + " (see --help)");
    }
    // In the result, 0 for dropEvery, muteAfter, hangupAfter, baud or usbLatencyMs means the
    // feature is off.
    return o;
}

} // namespace kv8sim
