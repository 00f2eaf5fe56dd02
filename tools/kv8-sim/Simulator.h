#pragma once

#include "Kv8Module.h"
#include "Options.h"
#include "Replay.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <random>
#include <string>

namespace kv8sim {

// The module on its line: reads frames, has the module execute them, and
// writes the replies when they are due, with the faults, wire timing and
// traffic log the options ask for.
class Simulator
{
public:
    explicit Simulator(const Options &o) : m_options(o), m_parser(o.frameGapMs), m_faults(o.seed) {}

    // Applies the start values and opens the line and the log; prints the
    // "PTY" or "DEVICE" line. Anything unusable ends the run (fail()).
    void setUp();
    // Runs until SIGTERM, SIGINT or SIGHUP (or the hangup with
    // --exit-on-hangup), then ends the log and writes the dumps.
    int run();

private:
    // Bytes due on the line from `due` (ns). With a modelled wire the chunk's
    // bytes go out one by one from `start`, which may be later than `due` when
    // the line is still busy with the chunk before.
    struct Chunk
    {
        std::uint64_t due;
        Bytes bytes;
        unsigned frame;
        std::string note;
        Bytes again;  // the whole reply, to be sent once more after this last piece
        bool started = false;
        std::uint64_t start = 0;
        std::size_t sent = 0;
    };

    // A byte on its way over the modelled wire, due at the module at `arrival` (ns).
    struct InFlight
    {
        std::uint64_t arrival;
        std::uint8_t byte;
    };

    void logLine(const char *dir, unsigned frame, const Bytes &b, const std::string &meaning);
    void onPiece(const Piece &p);
    void replayFrame(unsigned n, const Piece &p);
    void replayRepeat(unsigned n, const Piece &p, const ReplayScript::Frame &frame, std::size_t recorded);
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

    // The device or pseudo-terminal the program talks to.
    struct LineState
    {
        int fd = -1;
        std::string path;              // the device, or the pty's slave end
        int slaveHold = -1;            // the pty's slave end, held open by the simulator
        std::uint64_t quietUntil = 0;  // no client on it: not listened to before this (ns)
        bool gone = false;             // closed by --hangup-after
        std::uint64_t rxBytes = 0;
        std::uint64_t txBytes = 0;
    };

    // The modelled wire and adapter, and the bytes on their way over them.
    struct WireState
    {
        std::uint64_t byteNs = 0;             // 0: no wire model
        std::uint64_t usbNs = 0;              // 0: bytes reach the program at once
        std::uint64_t rxFree = 0;             // the wire to the module is free from (ns)
        std::uint64_t txFree = 0;             // the wire to the program is free from (ns)
        std::uint64_t writeBlockedUntil = 0;  // the pty took no more; tried again from (ns)
        std::deque<InFlight> inFlight;        // to the module, in order of arrival
        std::deque<Chunk> out;                // to the program, in order of due time
        std::uint64_t lastInOrderDue = 0;     // of the latest reply, which none may pass
    };

    // The faults that are no single frame's: the jittered delays' draws,
    // the silence from a frame on and the hangup.
    struct FaultState
    {
        explicit FaultState(unsigned seed) : random(seed) {}
        std::mt19937 random;
        bool muted = false;             // since the frame --mute-from names
        bool hangupPending = false;     // the line closes once the replies due are out
        std::uint64_t hangupAt = 0;     // and the grace after them is over (ns)
    };

    // A recorded trace played back in place of the module.
    struct ReplayState
    {
        bool on = false;
        ReplayScript script;
    };

    const Options &m_options;
    Module m_module;
    FrameParser m_parser;
    unsigned m_frames = 0;       // frames received whole, numbered from 1 in the log
    std::FILE *m_log = nullptr;  // the traffic log, if any
    LineState m_line;
    WireState m_wire;
    FaultState m_faults;
    ReplayState m_replay;
};

} // namespace kv8sim
