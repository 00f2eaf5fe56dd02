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
    explicit Simulator(const Options &o) : m_options(o), m_parser(o.frameGapMs), m_random(o.seed) {}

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

    const Options &m_options;
    Module m_module;
    FrameParser m_parser;
    std::FILE *m_log = nullptr;
    int m_line = -1;
    std::string m_linePath;  // the device, or the pty's slave end
    int m_slaveHold = -1;
    unsigned m_frames = 0;
    bool m_hangupPending = false;
    std::uint64_t m_hangupAt = 0;
    bool m_lineGone = false;
    std::uint64_t m_quietUntil = 0;
    std::deque<Chunk> m_out;
    std::uint64_t m_lastInOrderDue = 0;
    std::uint64_t m_byteNs = 0;  // 0: no wire model
    std::uint64_t m_usbNs = 0;   // 0: bytes reach the program at once
    std::mt19937 m_random;
    std::uint64_t m_rxLineFree = 0;
    std::uint64_t m_txLineFree = 0;
    std::uint64_t m_writeBlockedUntil = 0;
    std::deque<InFlight> m_inFlight;
    std::uint64_t m_rxBytes = 0;
    std::uint64_t m_txBytes = 0;
    bool m_replaying = false;
    ReplayScript m_replay;
};

} // namespace kv8sim
