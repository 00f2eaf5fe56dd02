#include "Simulator.h"

#include "Clock.h"
#include "Fail.h"
#include "Files.h"
#include "Line.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace kv8sim {

namespace {

// Why the event loop ends: 0 while it runs, the signal that stopped it, or
// -1 for the hangup with --exit-on-hangup.
volatile std::sig_atomic_t stopReason = 0;
extern "C" void onStopSignal(int sig) { stopReason = sig; }

// --hangup-after: from the last reply going out to the line closing.
constexpr std::uint64_t HangupGraceNs = 200 * NsPerMs;

// With no client on the pty (or the device gone), how long the line is left
// alone before it is looked at again: short next to a 70 ms poll, long
// enough not to spin.
constexpr std::uint64_t NoClientRetryNs = 20 * NsPerMs;

} // namespace

void Simulator::setUp()
{
    m_module.versionByte = m_options.versionByte;
    m_module.eraseValue = m_options.eraseValue;
    m_module.flashAnd = m_options.flashAnd;
    for (const auto &kv : parsePairs(m_options.corruptConfig, 255, 255, "--corrupt-config"))
        m_module.storedInstead[std::uint8_t(kv.first)] = std::uint8_t(kv.second);
    // 10 bit times (start, 8 data, stop), rounded up so that modelled
    // bytes are never faster than real ones.
    if (m_options.baud)
        m_wire.byteNs = (10 * 1000000000ull + m_options.baud - 1) / m_options.baud;
    m_wire.usbNs = std::uint64_t(m_options.usbLatencyMs) * NsPerMs;
    m_module.sound.fill(m_options.soundInit);
    if (!m_options.configFile.empty()) {
        const Bytes c = readFile(m_options.configFile);
        if (c.size() != m_module.config.size())
            fail(m_options.configFile + " must hold exactly 256 bytes");
        std::copy(c.begin(), c.end(), m_module.config.begin());
    }
    for (const auto &kv : parsePairs(m_options.configInit, 255, 255, "--config-init"))
        m_module.config[kv.first] = std::uint8_t(kv.second);
    if (!m_options.soundFile.empty()) {
        const Bytes s = readFile(m_options.soundFile);
        std::copy_n(s.begin(), std::min(s.size(), m_module.sound.size()), m_module.sound.begin());
    }
    if (!m_options.replay.empty()) {
        m_replay.on = true;
        m_replay.script = ReplayScript::read(m_options.replay);
    }
    if (!m_options.log.empty()) {
        m_log = m_options.log == "-" ? stderr : std::fopen(m_options.log.c_str(), "w");
        if (!m_log)
            fail("cannot write " + m_options.log + ": " + std::strerror(errno));
    }

    if (!m_options.device.empty()) {
        m_line.fd = openDevice(m_options.device);
        m_line.path = m_options.device;
        std::printf("DEVICE %s\n", m_line.path.c_str());
    } else {
        const Pty pty = openPty();
        m_line.fd = pty.master;
        m_line.slaveHold = pty.slaveHold;
        m_line.path = pty.slavePath;
        std::printf("PTY %s\n", m_line.path.c_str());
    }
    std::fflush(stdout);
    if (m_log) {
        std::fprintf(m_log, "# kv8-sim on %s, version byte 0x%02X, reply delay %u ms", m_line.path.c_str(),
                     m_options.versionByte, m_options.replyDelayMs);
        if (m_options.baud)
            std::fprintf(m_log, ", wire %u Bd (%.3f ms a byte)", m_options.baud,
                         double(m_wire.byteNs) / NsPerMs);
        if (m_options.eraseMs || m_options.blockMs)
            std::fprintf(m_log, ", erase %u ms, block %u ms", m_options.eraseMs, m_options.blockMs);
        if (m_options.jitter)
            std::fprintf(m_log, ", replies %u-%u ms (seed %u)", m_options.jitterMinMs, m_options.jitterMaxMs,
                         m_options.seed);
        if (m_options.usbLatencyMs)
            std::fprintf(m_log, ", handed over every %u ms", m_options.usbLatencyMs);
        if (m_replay.on)
            std::fprintf(m_log, ", replaying %s (%zu frames)", m_options.replay.c_str(), m_replay.script.frameCount());
        std::fputc('\n', m_log);
        std::fflush(m_log);
    }
    const std::uint64_t t = nowNs();
    for (const ReplayScript::Piece &piece : m_replay.script.beforeFirstFrame())
        schedule(t + piece.us * 1000, piece.bytes, 0, "replayed, before the first frame", false);
}

// The recorded frame's aftermath, each piece at its delay from now: the
// frame has just been received whole.
void Simulator::replayFrame(unsigned n, const Piece &p)
{
    std::size_t recorded = 0;
    const ReplayScript::Frame *frame = m_replay.script.match(p.bytes, &recorded);
    if (!frame) {
        if (const ReplayScript::Frame *again = m_replay.script.repeated(p.bytes, &recorded))
            replayRepeat(n, p, *again, recorded);
        else
            logLine("RX", n, p.bytes, Module::describe(p) + "; REPLAY: no recorded frame left like it, not answered");
        return;
    }
    logLine("RX", n, p.bytes,
            Module::describe(p) + "; REPLAY of recorded frame " + std::to_string(recorded) + ", "
                + std::to_string(frame->after.size()) + " piece(s) after it");
    const std::uint64_t t = nowNs();
    for (const ReplayScript::Piece &piece : frame->after)
        schedule(t + piece.us * 1000, piece.bytes, n, "replayed", false);
}

// The program sent a frame again where the recorded run went on, at once or
// in a careful read-back the recorded run did not make: the program's
// judgement of a reply's timing differs on a busier or quieter computer. The
// module answers a frame it receives again as it did the last time: the
// reply is the first bytes recorded after it, as many as such a reply has,
// at the delay the last of them came.
void Simulator::replayRepeat(unsigned n, const Piece &p, const ReplayScript::Frame &frame, std::size_t recorded)
{
    const std::size_t length = Module::replyLength(p);
    Bytes reply;
    std::uint64_t us = 0;
    for (const ReplayScript::Piece &piece : frame.after) {
        if (reply.size() >= length)
            break;
        reply.insert(reply.end(), piece.bytes.begin(), piece.bytes.end());
        us = piece.us;
    }
    if (length == 0 || reply.size() < length) {
        logLine("RX", n, p.bytes,
                Module::describe(p) + "; REPLAY: again, recorded frame " + std::to_string(recorded)
                    + " has no whole reply, not answered");
        return;
    }
    reply.resize(length);
    logLine("RX", n, p.bytes,
            Module::describe(p) + "; REPLAY: again, answered with recorded frame " + std::to_string(recorded)
                + "'s reply");
    schedule(nowNs() + us * 1000, reply, n, "replayed again", false);
}

void Simulator::logLine(const char *dir, unsigned frame, const Bytes &b, const std::string &meaning)
{
    if (!m_log)
        return;
    std::fprintf(m_log, "%8llu ms %-4s", static_cast<unsigned long long>(nowMs()), dir);
    if (frame)
        std::fprintf(m_log, " #%-4u", frame);
    else
        std::fputs("      ", m_log);
    std::fprintf(m_log, " %s  | %s\n", hex(b).c_str(), meaning.c_str());
    std::fflush(m_log);
}

void Simulator::schedule(std::uint64_t due, Bytes bytes, unsigned frame, std::string note, bool inOrder,
                         Bytes again)
{
    // Replies leave in the order their frames came, whatever the delays; a
    // repeat is the module's own doing and just takes its turn by time.
    if (inOrder) {
        due = std::max(due, m_wire.lastInOrderDue);
        m_wire.lastInOrderDue = due;
    }
    auto at = m_wire.out.begin();
    if (at != m_wire.out.end() && at->started)
        ++at;
    while (at != m_wire.out.end() && at->due <= due)
        ++at;
    m_wire.out.insert(at, Chunk{due, std::move(bytes), frame, std::move(note), std::move(again)});
}

void Simulator::scheduleReply(std::uint64_t due, const Bytes &reply, unsigned frame, const std::string &note,
                              bool inOrder, bool repeat)
{
    if (!m_options.split) {
        schedule(due, reply, frame, note, inOrder, repeat ? reply : Bytes{});
        return;
    }
    for (std::size_t i = 0; i < reply.size(); ++i) {
        const bool last = i + 1 == reply.size();
        schedule(due + i * m_options.splitMs * NsPerMs, Bytes{reply[i]}, frame,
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
    const unsigned n = ++m_frames;
    if (m_faults.hangupPending || m_line.gone) {
        logLine("RX", n, p.bytes, Module::describe(p) + "; line closing, ignored");
        return;
    }
    if (m_replay.on) {
        replayFrame(n, p);
        return;
    }
    if (m_options.lose.count(n)) {
        logLine("LOST", n, p.bytes, Module::describe(p) + "; lost on the line, not executed");
        return;
    }
    if (!m_options.muteFrom.empty() && p.bytes == m_options.muteFrom)
        m_faults.muted = true;
    if (m_faults.muted || (m_options.muteAfter && n > m_options.muteAfter)) {
        logLine("RX", n, p.bytes, Module::describe(p) + "; MUTE, not executed");
        return;
    }
    const Outcome o = m_module.handle(p);
    std::string meaning = o.meaning;
    const std::uint64_t t = nowNs();
    std::uint64_t delayMs = m_options.replyDelayMs;
    if (o.hasReply && m_options.jitter) {
        std::uniform_int_distribution<unsigned> draw(m_options.jitterMinMs, m_options.jitterMaxMs);
        delayMs = draw(m_faults.random);
        meaning += "; reply after " + std::to_string(delayMs) + " ms";
    }
    if (o.hasReply) {
        const auto d = m_options.delayAt.find(n);
        if (d != m_options.delayAt.end()) {
            delayMs = d->second;
            meaning += "; DELAY " + std::to_string(d->second) + " ms";
        }
        const bool erase = p.kind == Piece::Command && p.bytes[1] == 'E';
        const unsigned busyMs = erase ? m_options.eraseMs : p.kind == Piece::Block ? m_options.blockMs : 0;
        if (busyMs) {
            delayMs += busyMs;
            meaning += std::string("; ") + (erase ? "erasing " : "storing ") + std::to_string(busyMs) + " ms";
        }
    }
    logLine("RX", n, p.bytes, meaning);
    if (m_options.floodAt.count(n)) {
        // 0xA5 holds neither 'Y' nor '*', so no part of the burst can pass
        // for a reply.
        schedule(t, Bytes(m_options.floodSize, 0xA5), n, "FLOOD", true);
    }
    if (o.hasReply) {
        const bool dropped = m_options.drop.count(n) || (m_options.dropEvery && n % m_options.dropEvery == 0);
        if (dropped) {
            logLine("DROP", n, o.reply, "reply not sent");
        } else {
            Bytes reply;
            std::string note = "reply";
            if (!m_options.stray.empty() && (m_options.strayAt.empty() || m_options.strayAt.count(n))) {
                reply = m_options.stray;
                note = "reply after " + std::to_string(m_options.stray.size()) + " stray byte(s)";
            }
            reply.insert(reply.end(), o.reply.begin(), o.reply.end());
            scheduleReply(t + delayMs * NsPerMs, reply, n, note, true, m_options.repeat.count(n) > 0);
        }
    }
    if (m_options.hangupAfter && n == m_options.hangupAfter)
        m_faults.hangupPending = true;
}

void Simulator::receive(const std::uint8_t *data, std::size_t n)
{
    m_line.rxBytes += n;
    const std::uint64_t t = nowNs();
    if (!m_wire.byteNs) {
        m_parser.feed(data, n, t / NsPerMs);
        return;
    }
    // The pty hands over a whole write at once; on a wire each byte needs
    // its 10 bit times after the one before it.
    for (std::size_t i = 0; i < n; ++i) {
        m_wire.rxFree = std::max(t, m_wire.rxFree) + m_wire.byteNs;
        m_wire.inFlight.push_back(InFlight{m_wire.rxFree, data[i]});
    }
}

void Simulator::feedArrived()
{
    const std::uint64_t t = nowNs();
    while (!m_wire.inFlight.empty() && m_wire.inFlight.front().arrival <= t) {
        const InFlight b = m_wire.inFlight.front();
        m_wire.inFlight.pop_front();
        m_parser.feed(&b.byte, 1, b.arrival / NsPerMs);
    }
}

// When the front chunk has its next byte(s) to write: at the adapter's next
// hand-over when it has a latency timer.
std::uint64_t Simulator::nextWrite() const
{
    const Chunk &c = m_wire.out.front();
    std::uint64_t at = c.started ? c.start + (c.sent + 1) * m_wire.byteNs : c.due;
    if (m_wire.usbNs)
        at = (at + m_wire.usbNs - 1) / m_wire.usbNs * m_wire.usbNs;
    return std::max(at, m_wire.writeBlockedUntil);
}

// What has reached the program by t: with a latency timer, what had reached
// the adapter at its last hand-over.
std::uint64_t Simulator::handedOver(std::uint64_t t) const
{
    return m_wire.usbNs ? t / m_wire.usbNs * m_wire.usbNs : t;
}

void Simulator::flushDue()
{
    const std::uint64_t t = nowNs();
    const std::uint64_t h = handedOver(t);
    while (!m_wire.out.empty() && m_line.fd >= 0 && t >= m_wire.writeBlockedUntil) {
        Chunk &c = m_wire.out.front();
        if (!c.started) {
            if (c.due > h)
                break;
            c.started = true;
            c.start = std::max(c.due, m_wire.txFree);
        }
        // On a wire the program's UART has a byte only when its stop bit
        // is over, so byte i is written at start + (i + 1) byte times.
        std::size_t ready = c.bytes.size();
        if (m_wire.byteNs)
            ready = std::min<std::uint64_t>(ready, h > c.start ? (h - c.start) / m_wire.byteNs : 0);
        if (ready > c.sent) {
            const ssize_t w = write(m_line.fd, c.bytes.data() + c.sent, ready - c.sent);
            if (w < 0) {
                if (errno == EAGAIN || errno == EINTR) {
                    m_wire.writeBlockedUntil = t + NsPerMs;
                    break;
                }
                logLine("ERR", c.frame, c.bytes, std::string("write failed: ") + std::strerror(errno));
                m_wire.txFree = t;
                m_wire.out.pop_front();
                continue;
            }
            m_line.txBytes += std::uint64_t(w);
            c.sent += std::size_t(w);
        }
        if (c.sent < c.bytes.size())
            break;
        logLine("TX", c.frame, c.bytes, c.note);
        if (m_wire.byteNs)
            m_wire.txFree = c.start + c.bytes.size() * m_wire.byteNs;
        const unsigned frame = c.frame;
        const Bytes again = std::move(c.again);
        m_wire.out.pop_front();
        if (!again.empty())
            scheduleReply(t + m_options.repeatAfterMs * NsPerMs, again, frame, "REPEAT of the reply", false,
                          false);
    }
    if (m_wire.out.empty() && m_faults.hangupPending) {
        // A pty flushes the client's unread input when the master closes;
        // waiting a few 70 ms polls lets the last reply reach the client.
        if (m_faults.hangupAt == 0)
            m_faults.hangupAt = t + HangupGraceNs;
        else if (t >= m_faults.hangupAt)
            closeLine();
    }
}

void Simulator::closeLine()
{
    m_faults.hangupPending = false;
    m_line.gone = true;
    // Closing both ends makes the client's next read fail as with an
    // unplugged USB adapter; the pty device node disappears with the master.
    if (m_line.slaveHold >= 0)
        close(m_line.slaveHold);
    if (m_line.fd >= 0)
        close(m_line.fd);
    m_line.slaveHold = m_line.fd = -1;
    m_wire.out.clear();
    m_wire.inFlight.clear();
    logLine("HUP", m_frames, {}, "line closed");
    if (m_options.exitOnHangup)
        stopReason = -1;
}

void Simulator::dumpAll()
{
    auto report = [](const std::string &path, bool ok) {
        if (!ok)
            std::fprintf(stderr, "kv8-sim: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    };
    const Options &o = m_options;
    if (!o.dumpConfig.empty())
        report(o.dumpConfig, writeFile(o.dumpConfig, Bytes(m_module.config.begin(), m_module.config.end())));
    if (!o.dumpSound.empty())
        report(o.dumpSound, writeFile(o.dumpSound, Bytes(m_module.sound.begin(), m_module.sound.end())));
    if (!o.dumpWav.empty())
        report(o.dumpWav, writeFile(o.dumpWav, wavImage(m_module.sound.data(), m_module.sound.size())));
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
    sa.sa_handler = onStopSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    while (!stopReason) {
        const std::uint64_t t = nowNs();
        std::int64_t wait = -1;
        auto until = [&](std::uint64_t at) {
            const std::int64_t d = at > t ? std::int64_t(at - t) : 0;
            if (wait < 0 || d < wait)
                wait = d;
        };
        if (!m_wire.out.empty() && m_line.fd >= 0)
            until(nextWrite());
        if (!m_wire.inFlight.empty())
            until(m_wire.inFlight.front().arrival);
        if (const std::uint64_t stale = m_parser.staleAt())
            until(stale * NsPerMs);
        if (m_faults.hangupAt && !m_line.gone)
            until(m_faults.hangupAt);
        const bool listen = m_line.fd >= 0 && t >= m_line.quietUntil;
        if (m_line.fd >= 0 && !listen)
            until(m_line.quietUntil);

        pollfd p{m_line.fd, POLLIN, 0};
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
            const ssize_t n = (p.revents & POLLIN) ? read(m_line.fd, buf, sizeof buf) : -1;
            if (n > 0) {
                receive(buf, std::size_t(n));
            } else if (p.revents & (POLLHUP | POLLERR) || (n < 0 && errno == EIO)) {
                // No client holds the other end (or the device dropped out).
                m_line.quietUntil = nowNs() + NoClientRetryNs;
            }
        }
        feedArrived();
        // Bytes still crossing the line keep a partial frame alive.
        if (m_wire.inFlight.empty())
            m_parser.expire(nowMs());
        Piece piece;
        while (m_parser.next(piece))
            onPiece(piece);
        flushDue();
    }
    if (m_log)
        std::fprintf(m_log, "%8llu ms END  %s, %u frame(s)\n", static_cast<unsigned long long>(nowMs()),
                     stopReason > 0 ? strsignal(stopReason) : "hangup", m_frames);
    if (m_log)
        std::fprintf(m_log, "# bytes rx %llu tx %llu\n", static_cast<unsigned long long>(m_line.rxBytes),
                     static_cast<unsigned long long>(m_line.txBytes));
    dumpAll();
    if (m_log && m_log != stderr)
        std::fclose(m_log);
    return 0;
}

} // namespace kv8sim
