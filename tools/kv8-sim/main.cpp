// kv8-sim: plays a KV8 level-crossing module on a pseudo-terminal or a
// serial device, with fault injection and dumps of what it was sent.

#include "Kv8Module.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <random>
#include <poll.h>
#include <set>
#include <string>
#include <termios.h>
#include <time.h>
#include <unistd.h>

using namespace kv8sim;

namespace {

const char kUsage[] =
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
    "  --hangup-after N     close the line 200 ms after the N-th frame's reply went out\n"
    "                       (later frames are ignored), like an unplugged adapter\n"
    "  --exit-on-hangup     end the program at that hangup (dumps written); by default it\n"
    "                       keeps running without a line until SIGTERM/SIGINT\n"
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

struct Options {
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
    unsigned hangupAfter = 0;
    bool exitOnHangup = false;
    std::string log;
    std::string dumpConfig;
    std::string dumpSound;
    std::string dumpWav;
};

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "kv8-sim: %s\n", what.c_str());
    std::exit(2);
}

unsigned long number(const std::string &s, unsigned long max, const char *opt)
{
    const bool isHex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    char *end = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(s.c_str(), &end, isHex ? 16 : 10);
    if (s.empty() || s[0] == '-' || errno || *end || v > max)
        fail(std::string("bad number \"") + s + "\" for " + opt);
    return v;
}

std::vector<std::string> split(const std::string &s, char sep)
{
    std::vector<std::string> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = s.find(sep, from);
        out.push_back(s.substr(from, at - from));
        if (at == std::string::npos)
            return out;
        from = at + 1;
    }
}

void addList(std::set<unsigned> &to, const std::string &s, const char *opt)
{
    for (const std::string &item : split(s, ','))
        to.insert(unsigned(number(item, 0xFFFFFFFFul, opt)));
}

// ADDR=VAL[,ADDR=VAL...] style lists.
std::vector<std::pair<unsigned long, unsigned long>> pairs(const std::string &s, unsigned long maxKey,
                                                           unsigned long maxValue, const char *opt)
{
    std::vector<std::pair<unsigned long, unsigned long>> out;
    if (s.empty())
        return out;
    for (const std::string &item : split(s, ',')) {
        const std::size_t eq = item.find('=');
        if (eq == std::string::npos)
            fail(std::string(opt) + " wants N=VALUE, got \"" + item + "\"");
        out.emplace_back(number(item.substr(0, eq), maxKey, opt), number(item.substr(eq + 1), maxValue, opt));
    }
    return out;
}

Bytes hexBytes(const std::string &s)
{
    std::string digits;
    for (char c : s)
        if (c != ' ' && c != ':')
            digits += c;
    if (digits.size() % 2)
        fail("--stray-bytes needs an even number of hex digits");
    Bytes out;
    for (std::size_t i = 0; i < digits.size(); i += 2)
        out.push_back(std::uint8_t(number("0x" + digits.substr(i, 2), 0xFF, "--stray-bytes")));
    return out;
}

Options parse(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                fail(a + " needs a value");
            return argv[++i];
        };
        auto num = [&](unsigned long max) { return number(value(), max, a.c_str()); };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (a == "--version") {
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
            const std::string range = value();
            const std::size_t dash = range.find('-');
            if (dash == std::string::npos)
                fail("--reply-jitter-ms wants MIN-MAX, got \"" + range + "\"");
            o.jitterMinMs = unsigned(number(range.substr(0, dash), 600000, "--reply-jitter-ms"));
            o.jitterMaxMs = unsigned(number(range.substr(dash + 1), 600000, "--reply-jitter-ms"));
            if (o.jitterMaxMs < o.jitterMinMs)
                fail("--reply-jitter-ms wants MIN no greater than MAX");
            o.jitter = true;
        }
        else if (a == "--seed") o.seed = unsigned(num(0xFFFFFFFFul));
        else if (a == "--usb-latency-ms") {
            o.usbLatencyMs = unsigned(num(10000));
            if (o.usbLatencyMs == 0)
                fail("--usb-latency-ms needs a time above 0");
        }
        else if (a == "--frame-gap-ms") o.frameGapMs = unsigned(num(600000));
        else if (a == "--erase-ms") o.eraseMs = unsigned(num(600000));
        else if (a == "--block-ms") o.blockMs = unsigned(num(600000));
        else if (a == "--baud") {
            o.baud = unsigned(num(10000000));
            if (o.baud == 0)
                fail("--baud needs a rate above 0");
        }
        else if (a == "--lose") addList(o.lose, value(), "--lose");
        else if (a == "--delay-at") {
            for (const auto &kv : pairs(value(), 0xFFFFFFFFul, 600000, "--delay-at"))
                o.delayAt[unsigned(kv.first)] = unsigned(kv.second);
        }
        else if (a == "--repeat-reply") addList(o.repeat, value(), "--repeat-reply");
        else if (a == "--repeat-after-ms") o.repeatAfterMs = unsigned(num(600000));
        else if (a == "--corrupt-config") o.corruptConfig += (o.corruptConfig.empty() ? "" : ",") + value();
        else if (a == "--drop") addList(o.drop, value(), "--drop");
        else if (a == "--drop-every") o.dropEvery = unsigned(num(0xFFFFFFFFul));
        else if (a == "--split-reply") { o.splitMs = unsigned(num(600000)); o.split = true; }
        else if (a == "--stray-bytes") o.stray = hexBytes(value());
        else if (a == "--stray-at") addList(o.strayAt, value(), "--stray-at");
        else if (a == "--flood-at") addList(o.floodAt, value(), "--flood-at");
        else if (a == "--flood-size") o.floodSize = unsigned(num(65536));
        else if (a == "--mute-after") o.muteAfter = unsigned(num(0xFFFFFFFFul));
        else if (a == "--hangup-after") o.hangupAfter = unsigned(num(0xFFFFFFFFul));
        else if (a == "--exit-on-hangup") o.exitOnHangup = true;
        else if (a == "--log") o.log = value();
        else if (a == "--dump-config") o.dumpConfig = value();
        else if (a == "--dump-sound") o.dumpSound = value();
        else if (a == "--dump-wav") o.dumpWav = value();
        else fail("unknown option " + a + " (see --help)");
    }
    return o;
}

Bytes readFile(const std::string &path)
{
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        fail("cannot read " + path + ": " + std::strerror(errno));
    Bytes out;
    std::uint8_t chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        out.insert(out.end(), chunk, chunk + n);
    std::fclose(f);
    return out;
}

bool writeFile(const std::string &path, const Bytes &data)
{
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}

void putLe(Bytes &b, std::uint32_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b.push_back(std::uint8_t(v >> (8 * i)));
}

Bytes wavImage(const std::uint8_t *samples, std::size_t n)
{
    const std::uint32_t rate = 22050;
    Bytes w;
    auto tag = [&](const char *t) { w.insert(w.end(), t, t + 4); };
    tag("RIFF");
    putLe(w, std::uint32_t(36 + n), 4);
    tag("WAVE");
    tag("fmt ");
    putLe(w, 16, 4);    // fmt chunk size
    putLe(w, 1, 2);     // PCM
    putLe(w, 1, 2);     // mono
    putLe(w, rate, 4);
    putLe(w, rate, 4);  // byte rate: one byte per sample
    putLe(w, 1, 2);     // block align
    putLe(w, 8, 2);     // bits per sample
    tag("data");
    putLe(w, std::uint32_t(n), 4);
    w.insert(w.end(), samples, samples + n);
    return w;
}

// Nanoseconds: at 9600 Bd a byte takes 1041666.7 ns, and whole milliseconds
// would add up to a visible error over a 38-byte block.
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

constexpr std::uint64_t kNsPerMs = 1000000;

void makeRaw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        fail(std::string("tcgetattr: ") + std::strerror(errno));
    cfmakeraw(&t);
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    if (tcsetattr(fd, TCSANOW, &t) != 0)
        fail(std::string("tcsetattr: ") + std::strerror(errno));
}

volatile std::sig_atomic_t gStop = 0;
extern "C" void onSignal(int sig) { gStop = sig; }

constexpr std::uint64_t kHangupGraceNs = 200 * kNsPerMs;

// Bytes due on the line from `due` (ns). With a modelled wire the chunk's
// bytes go out one by one from `start`, which may be later than `due` when
// the line is still busy with the chunk before.
struct Chunk {
    std::uint64_t due;
    Bytes bytes;
    unsigned frame;
    std::string note;
    Bytes again;  // the whole reply, to be sent once more after this last piece
    bool started = false;
    std::uint64_t start = 0;
    std::size_t sent = 0;
};

struct InFlight {
    std::uint64_t arrival;
    std::uint8_t byte;
};

class Simulator {
public:
    explicit Simulator(const Options &o) : opt_(o), parser_(o.frameGapMs), random_(o.seed) {}

    void setUp();
    int run();

private:
    void logLine(const char *dir, unsigned frame, const Bytes &b, const std::string &meaning);
    void onPiece(const Piece &p);
    void schedule(std::uint64_t due, Bytes bytes, unsigned frame, std::string note, bool inOrder,
                  Bytes again = {});
    void scheduleReply(std::uint64_t due, const Bytes &reply, unsigned frame, const std::string &note,
                       bool inOrder, bool repeat);
    void receive(const std::uint8_t *data, std::size_t n);
    void feedArrived();
    std::uint64_t nextWrite() const;
    std::uint64_t handedOver(std::uint64_t t) const;
    void flushDue();
    void closeLine();
    void dumpAll();

    const Options &opt_;
    Module module_;
    FrameParser parser_;
    std::FILE *log_ = nullptr;
    int line_ = -1;
    int slaveHold_ = -1;
    unsigned frames_ = 0;
    bool hangupPending_ = false;
    std::uint64_t hangupAt_ = 0;
    bool lineGone_ = false;
    std::uint64_t quietUntil_ = 0;
    std::deque<Chunk> out_;
    std::uint64_t lastInOrderDue_ = 0;
    std::uint64_t byteNs_ = 0;  // 0: no wire model
    std::uint64_t usbNs_ = 0;   // 0: bytes reach the program at once
    std::mt19937 random_;
    std::uint64_t rxLineFree_ = 0;
    std::uint64_t txLineFree_ = 0;
    std::uint64_t writeBlockedUntil_ = 0;
    std::deque<InFlight> inFlight_;
    std::uint64_t rxBytes_ = 0;
    std::uint64_t txBytes_ = 0;
};

void Simulator::setUp()
{
    module_.versionByte = opt_.versionByte;
    module_.eraseValue = opt_.eraseValue;
    module_.flashAnd = opt_.flashAnd;
    for (const auto &kv : pairs(opt_.corruptConfig, 255, 255, "--corrupt-config"))
        module_.storedInstead[std::uint8_t(kv.first)] = std::uint8_t(kv.second);
    // 10 bit times (start, 8 data, stop), rounded up so that modelled
    // bytes are never faster than real ones.
    if (opt_.baud)
        byteNs_ = (10 * 1000000000ull + opt_.baud - 1) / opt_.baud;
    usbNs_ = std::uint64_t(opt_.usbLatencyMs) * kNsPerMs;
    module_.sound.fill(opt_.soundInit);
    if (!opt_.configFile.empty()) {
        const Bytes c = readFile(opt_.configFile);
        if (c.size() != module_.config.size())
            fail(opt_.configFile + " must hold exactly 256 bytes");
        std::copy(c.begin(), c.end(), module_.config.begin());
    }
    for (const auto &kv : pairs(opt_.configInit, 255, 255, "--config-init"))
        module_.config[kv.first] = std::uint8_t(kv.second);
    if (!opt_.soundFile.empty()) {
        const Bytes s = readFile(opt_.soundFile);
        std::copy_n(s.begin(), std::min(s.size(), module_.sound.size()), module_.sound.begin());
    }
    if (!opt_.log.empty()) {
        log_ = opt_.log == "-" ? stderr : std::fopen(opt_.log.c_str(), "w");
        if (!log_)
            fail("cannot write " + opt_.log + ": " + std::strerror(errno));
    }

    if (!opt_.device.empty()) {
        line_ = open(opt_.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (line_ < 0)
            fail("cannot open " + opt_.device + ": " + std::strerror(errno));
        makeRaw(line_);
        tcflush(line_, TCIOFLUSH);
        std::printf("DEVICE %s\n", opt_.device.c_str());
    } else {
        line_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (line_ < 0 || grantpt(line_) != 0 || unlockpt(line_) != 0)
            fail(std::string("cannot create a pseudo-terminal: ") + std::strerror(errno));
        fcntl(line_, F_SETFD, FD_CLOEXEC);
        fcntl(line_, F_SETFL, fcntl(line_, F_GETFL) | O_NONBLOCK);
        const char *name = ptsname(line_);
        if (!name)
            fail("ptsname failed");
        // Holding the slave open keeps the master from seeing a hangup
        // whenever no client has it open (before the first one, between
        // reopens). Making it raw here means bytes are neither echoed nor
        // translated even before the client applies its own settings.
        slaveHold_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slaveHold_ < 0)
            fail(std::string("cannot open ") + name + ": " + std::strerror(errno));
        makeRaw(slaveHold_);
        std::printf("PTY %s\n", name);
    }
    std::fflush(stdout);
    if (log_) {
        std::fprintf(log_, "# kv8-sim on %s, version byte 0x%02X, reply delay %u ms",
                     opt_.device.empty() ? ptsname(line_) : opt_.device.c_str(),
                     opt_.versionByte, opt_.replyDelayMs);
        if (opt_.baud)
            std::fprintf(log_, ", wire %u Bd (%.3f ms a byte)", opt_.baud, double(byteNs_) / kNsPerMs);
        if (opt_.eraseMs || opt_.blockMs)
            std::fprintf(log_, ", erase %u ms, block %u ms", opt_.eraseMs, opt_.blockMs);
        if (opt_.jitter)
            std::fprintf(log_, ", replies %u-%u ms (seed %u)", opt_.jitterMinMs, opt_.jitterMaxMs, opt_.seed);
        if (opt_.usbLatencyMs)
            std::fprintf(log_, ", handed over every %u ms", opt_.usbLatencyMs);
        std::fputc('\n', log_);
        std::fflush(log_);
    }
}

void Simulator::logLine(const char *dir, unsigned frame, const Bytes &b, const std::string &meaning)
{
    if (!log_)
        return;
    std::fprintf(log_, "%8llu ms %-4s", static_cast<unsigned long long>(nowMs()), dir);
    if (frame)
        std::fprintf(log_, " #%-4u", frame);
    else
        std::fputs("      ", log_);
    std::fprintf(log_, " %s  | %s\n", hex(b).c_str(), meaning.c_str());
    std::fflush(log_);
}

void Simulator::schedule(std::uint64_t due, Bytes bytes, unsigned frame, std::string note, bool inOrder,
                         Bytes again)
{
    // Replies leave in the order their frames came, whatever the delays; a
    // repeat is the module's own doing and just takes its turn by time.
    if (inOrder) {
        due = std::max(due, lastInOrderDue_);
        lastInOrderDue_ = due;
    }
    auto at = out_.begin();
    if (at != out_.end() && at->started)
        ++at;
    while (at != out_.end() && at->due <= due)
        ++at;
    out_.insert(at, Chunk{due, std::move(bytes), frame, std::move(note), std::move(again)});
}

void Simulator::scheduleReply(std::uint64_t due, const Bytes &reply, unsigned frame, const std::string &note,
                              bool inOrder, bool repeat)
{
    if (!opt_.split) {
        schedule(due, reply, frame, note, inOrder, repeat ? reply : Bytes{});
        return;
    }
    for (std::size_t i = 0; i < reply.size(); ++i) {
        const bool last = i + 1 == reply.size();
        schedule(due + i * opt_.splitMs * kNsPerMs, Bytes{reply[i]}, frame,
                 note + ", piece " + std::to_string(i + 1) + "/" + std::to_string(reply.size()), inOrder,
                 repeat && last ? reply : Bytes{});
    }
}

void Simulator::onPiece(const Piece &p)
{
    if (p.kind == Piece::Skipped) {
        logLine("RX", 0, p.bytes, Module::describe(p));
        return;
    }
    const unsigned n = ++frames_;
    if (hangupPending_ || lineGone_) {
        logLine("RX", n, p.bytes, Module::describe(p) + "; line closing, ignored");
        return;
    }
    if (opt_.lose.count(n)) {
        logLine("LOST", n, p.bytes, Module::describe(p) + "; lost on the line, not executed");
        return;
    }
    if (opt_.muteAfter && n > opt_.muteAfter) {
        logLine("RX", n, p.bytes, Module::describe(p) + "; MUTE, not executed");
        return;
    }
    const Outcome o = module_.handle(p);
    std::string meaning = o.meaning;
    const std::uint64_t t = nowNs();
    std::uint64_t delayMs = opt_.replyDelayMs;
    if (o.hasReply && opt_.jitter) {
        std::uniform_int_distribution<unsigned> draw(opt_.jitterMinMs, opt_.jitterMaxMs);
        delayMs = draw(random_);
        meaning += "; reply after " + std::to_string(delayMs) + " ms";
    }
    if (o.hasReply) {
        const auto d = opt_.delayAt.find(n);
        if (d != opt_.delayAt.end()) {
            delayMs = d->second;
            meaning += "; DELAY " + std::to_string(d->second) + " ms";
        }
        const bool erase = p.kind == Piece::Command && p.bytes[1] == 'E';
        const unsigned busyMs = erase ? opt_.eraseMs : p.kind == Piece::Block ? opt_.blockMs : 0;
        if (busyMs) {
            delayMs += busyMs;
            meaning += std::string("; ") + (erase ? "erasing " : "storing ") + std::to_string(busyMs) + " ms";
        }
    }
    logLine("RX", n, p.bytes, meaning);
    if (opt_.floodAt.count(n)) {
        // 0xA5 holds neither 'Y' nor '*', so no part of the burst can pass
        // for a reply.
        schedule(t, Bytes(opt_.floodSize, 0xA5), n, "FLOOD", true);
    }
    if (o.hasReply) {
        const bool dropped = opt_.drop.count(n) || (opt_.dropEvery && n % opt_.dropEvery == 0);
        if (dropped) {
            logLine("DROP", n, o.reply, "reply not sent");
        } else {
            Bytes reply;
            std::string note = "reply";
            if (!opt_.stray.empty() && (opt_.strayAt.empty() || opt_.strayAt.count(n))) {
                reply = opt_.stray;
                note = "reply after " + std::to_string(opt_.stray.size()) + " stray byte(s)";
            }
            reply.insert(reply.end(), o.reply.begin(), o.reply.end());
            scheduleReply(t + delayMs * kNsPerMs, reply, n, note, true, opt_.repeat.count(n) > 0);
        }
    }
    if (opt_.hangupAfter && n == opt_.hangupAfter)
        hangupPending_ = true;
}

void Simulator::receive(const std::uint8_t *data, std::size_t n)
{
    rxBytes_ += n;
    const std::uint64_t t = nowNs();
    if (!byteNs_) {
        parser_.feed(data, n, t / kNsPerMs);
        return;
    }
    // The pty hands over a whole write at once; on a wire each byte needs
    // its 10 bit times after the one before it.
    for (std::size_t i = 0; i < n; ++i) {
        rxLineFree_ = std::max(t, rxLineFree_) + byteNs_;
        inFlight_.push_back(InFlight{rxLineFree_, data[i]});
    }
}

void Simulator::feedArrived()
{
    const std::uint64_t t = nowNs();
    while (!inFlight_.empty() && inFlight_.front().arrival <= t) {
        const InFlight b = inFlight_.front();
        inFlight_.pop_front();
        parser_.feed(&b.byte, 1, b.arrival / kNsPerMs);
    }
}

// When the front chunk has its next byte(s) to write: at the adapter's next
// hand-over when it has a latency timer.
std::uint64_t Simulator::nextWrite() const
{
    const Chunk &c = out_.front();
    std::uint64_t at = c.started ? c.start + (c.sent + 1) * byteNs_ : c.due;
    if (usbNs_)
        at = (at + usbNs_ - 1) / usbNs_ * usbNs_;
    return std::max(at, writeBlockedUntil_);
}

// What has reached the program by t: with a latency timer, what had reached
// the adapter at its last hand-over.
std::uint64_t Simulator::handedOver(std::uint64_t t) const
{
    return usbNs_ ? t / usbNs_ * usbNs_ : t;
}

void Simulator::flushDue()
{
    const std::uint64_t t = nowNs();
    const std::uint64_t h = handedOver(t);
    while (!out_.empty() && line_ >= 0 && t >= writeBlockedUntil_) {
        Chunk &c = out_.front();
        if (!c.started) {
            if (c.due > h)
                break;
            c.started = true;
            c.start = std::max(c.due, txLineFree_);
        }
        // On a wire the program's UART has a byte only when its stop bit
        // is over, so byte i is written at start + (i + 1) byte times.
        std::size_t ready = c.bytes.size();
        if (byteNs_)
            ready = std::min<std::uint64_t>(ready, h > c.start ? (h - c.start) / byteNs_ : 0);
        if (ready > c.sent) {
            const ssize_t w = write(line_, c.bytes.data() + c.sent, ready - c.sent);
            if (w < 0) {
                if (errno == EAGAIN || errno == EINTR) {
                    writeBlockedUntil_ = t + kNsPerMs;
                    break;
                }
                logLine("ERR", c.frame, c.bytes, std::string("write failed: ") + std::strerror(errno));
                txLineFree_ = t;
                out_.pop_front();
                continue;
            }
            txBytes_ += std::uint64_t(w);
            c.sent += std::size_t(w);
        }
        if (c.sent < c.bytes.size())
            break;
        logLine("TX", c.frame, c.bytes, c.note);
        if (byteNs_)
            txLineFree_ = c.start + c.bytes.size() * byteNs_;
        const unsigned frame = c.frame;
        const Bytes again = std::move(c.again);
        out_.pop_front();
        if (!again.empty())
            scheduleReply(t + opt_.repeatAfterMs * kNsPerMs, again, frame, "REPEAT of the reply", false, false);
    }
    if (out_.empty() && hangupPending_) {
        // A pty flushes the client's unread input when the master closes;
        // waiting a few 70 ms polls lets the last reply reach the client.
        if (hangupAt_ == 0)
            hangupAt_ = t + kHangupGraceNs;
        else if (t >= hangupAt_)
            closeLine();
    }
}

void Simulator::closeLine()
{
    hangupPending_ = false;
    lineGone_ = true;
    // Closing both ends makes the client's next read fail as with an
    // unplugged USB adapter; the pty device node disappears with the master.
    if (slaveHold_ >= 0)
        close(slaveHold_);
    if (line_ >= 0)
        close(line_);
    slaveHold_ = line_ = -1;
    out_.clear();
    inFlight_.clear();
    logLine("HUP", frames_, {}, "line closed");
    if (opt_.exitOnHangup)
        gStop = -1;
}

void Simulator::dumpAll()
{
    auto report = [](const std::string &path, bool ok) {
        if (!ok)
            std::fprintf(stderr, "kv8-sim: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    };
    if (!opt_.dumpConfig.empty())
        report(opt_.dumpConfig, writeFile(opt_.dumpConfig, Bytes(module_.config.begin(), module_.config.end())));
    if (!opt_.dumpSound.empty())
        report(opt_.dumpSound, writeFile(opt_.dumpSound, Bytes(module_.sound.begin(), module_.sound.end())));
    if (!opt_.dumpWav.empty())
        report(opt_.dumpWav, writeFile(opt_.dumpWav, wavImage(module_.sound.data(), module_.sound.size())));
}

int Simulator::run()
{
    sigset_t block, waitMask;
    sigemptyset(&block);
    sigaddset(&block, SIGTERM);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGHUP);
    sigprocmask(SIG_BLOCK, &block, &waitMask);
    sigdelset(&waitMask, SIGTERM);
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGHUP);
    struct sigaction sa{};
    sa.sa_handler = onSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    while (!gStop) {
        const std::uint64_t t = nowNs();
        std::int64_t wait = -1;
        auto until = [&](std::uint64_t at) {
            const std::int64_t d = at > t ? std::int64_t(at - t) : 0;
            if (wait < 0 || d < wait)
                wait = d;
        };
        if (!out_.empty() && line_ >= 0)
            until(nextWrite());
        if (!inFlight_.empty())
            until(inFlight_.front().arrival);
        if (const std::uint64_t stale = parser_.staleAt())
            until(stale * kNsPerMs);
        if (hangupAt_ && !lineGone_)
            until(hangupAt_);
        const bool listen = line_ >= 0 && t >= quietUntil_;
        if (line_ >= 0 && !listen)
            until(quietUntil_);

        pollfd p{line_, POLLIN, 0};
        timespec ts{}, *tsp = nullptr;
        if (wait >= 0) {
            ts.tv_sec = wait / 1000000000;
            ts.tv_nsec = wait % 1000000000;
            tsp = &ts;
        }
        const int r = ppoll(&p, listen ? 1 : 0, tsp, &waitMask);
        if (r < 0 && errno != EINTR)
            fail(std::string("poll: ") + std::strerror(errno));

        if (r > 0 && listen) {
            std::uint8_t buf[512];
            const ssize_t n = (p.revents & POLLIN) ? read(line_, buf, sizeof buf) : -1;
            if (n > 0) {
                receive(buf, std::size_t(n));
            } else if (p.revents & (POLLHUP | POLLERR) || (n < 0 && errno == EIO)) {
                // No client holds the other end (or the device dropped out):
                // look again a little later instead of spinning.
                quietUntil_ = nowNs() + 20 * kNsPerMs;
            }
        }
        feedArrived();
        // Bytes still crossing the line keep a partial frame alive.
        if (inFlight_.empty())
            parser_.expire(nowMs());
        Piece piece;
        while (parser_.next(piece))
            onPiece(piece);
        flushDue();
    }
    if (log_)
        std::fprintf(log_, "%8llu ms END  %s, %u frame(s)\n", static_cast<unsigned long long>(nowMs()),
                     gStop > 0 ? strsignal(gStop) : "hangup", frames_);
    if (log_)
        std::fprintf(log_, "# bytes rx %llu tx %llu\n", static_cast<unsigned long long>(rxBytes_),
                     static_cast<unsigned long long>(txBytes_));
    dumpAll();
    if (log_ && log_ != stderr)
        std::fclose(log_);
    return 0;
}

}

int main(int argc, char **argv)
{
    nowMs();
    const Options opt = parse(argc, argv);
    Simulator sim(opt);
    sim.setUp();
    return sim.run();
}
