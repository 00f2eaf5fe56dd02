/*
 * Simulates the module's side of the serial line. FrameParser buffers received bytes and cuts them
 * into pieces; Module decodes each piece, checks its redundant bytes, changes its configuration or
 * sound memory, and returns the reply with a text for the log. The parser checks only start byte,
 * length and end byte, so checksums and repeated address bytes are left to Module. After feed() or
 * expire(), next() is to be called until it returns false, since one call yields a single piece.
 */
#include "Kv8Module.h"

#include <cstdio>

namespace kv8sim {

namespace {

constexpr std::uint8_t CommandStart = 0x40;  // '@'
constexpr std::uint8_t BlockStart = 0x24;    // '$'
constexpr std::uint8_t FrameEnd = 0x2A;      // '*'
constexpr std::uint8_t Filler = 0x30;        // '0'

// Values the format does not use are ignored, so one signature serves up to three; text beyond 127
// characters is cut.
std::string fmt(const char *f, unsigned a = 0, unsigned b = 0, unsigned c = 0)
{
    char s[128];
    std::snprintf(s, sizeof s, f, a, b, c);
    return s;
}

// The checksum byte f[36] brings the sum of address, repeated low byte and samples to 0 modulo
// 256. For address 0x1000 and 32 samples of 0xFF the sum is 0x1FF0, so f[36] must be 0x10.
bool blockChecksumOk(const Bytes &f)
{
    unsigned sum = 0;
    for (std::size_t i = 1; i <= 36; ++i)
        sum += f[i];
    return (sum & 0xFF) == 0;
}

unsigned blockAddress(const Bytes &f) { return f[1] | (f[2] << 8); }

const Bytes Ack{0x59, FrameEnd};

} // namespace

std::string hex(const Bytes &b)
{
    std::string s;
    char h[4];
    for (std::size_t i = 0; i < b.size(); ++i) {
        std::snprintf(h, sizeof h, i ? " %02X" : "%02X", b[i]);
        s += h;
    }
    return s;
}

void FrameParser::feed(const std::uint8_t *data, std::size_t n, std::uint64_t nowMs)
{
    // An empty read must not restart the gap timer, or a partial frame might never go stale.
    if (n == 0)
        return;
    m_buffer.insert(m_buffer.end(), data, data + n);
    m_lastRx = nowMs;
    // New bytes cancel staleness, so next() has to run between expire() and the next feed() for
    // the old partial to be dropped.
    m_stale = false;
}

bool FrameParser::takeSkipped(Piece &out)
{
    std::size_t i = 0;
    while (i < m_buffer.size() && m_buffer[i] != CommandStart && m_buffer[i] != BlockStart)
        ++i;
    if (i == 0)
        return false;
    out.kind = Piece::Skipped;
    out.bytes.assign(m_buffer.begin(), m_buffer.begin() + i);
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + i);
    return true;
}

bool FrameParser::next(Piece &out)
{
    // Skipped bytes are collected into one piece so the log shows a run of
    // garbage on one line, not one line per byte.
    Bytes skipped;
    for (;;) {
        Piece run;
        if (takeSkipped(run))
            skipped.insert(skipped.end(), run.bytes.begin(), run.bytes.end());
        if (m_buffer.empty())
            break;
        // A stray '$' holds back what follows it until 38 bytes are in or the gap passes.
        const std::size_t need = m_buffer[0] == CommandStart ? CommandLength : BlockLength;
        if (m_buffer.size() < need) {
            if (!m_stale)
                break;
            // A stale partial is dropped byte by byte and rescanned, so a complete command lying
            // inside a broken block is still found.
            skipped.push_back(m_buffer[0]);
            m_buffer.erase(m_buffer.begin());
            continue;
        }
        // Only the start byte is given up: in "@@G0000*" the first seven bytes end in '0', and
        // after dropping one the valid "@G0000*" remains.
        if (m_buffer[need - 1] != FrameEnd) {
            skipped.push_back(m_buffer[0]);
            m_buffer.erase(m_buffer.begin());
            continue;
        }
        // The garbage goes out first to keep stream order; the frame stays in the buffer for the
        // next call.
        if (!skipped.empty()) {
            out.kind = Piece::Skipped;
            out.bytes = std::move(skipped);
            return true;
        }
        out.kind = need == CommandLength ? Piece::Command : Piece::Block;
        out.bytes.assign(m_buffer.begin(), m_buffer.begin() + need);
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + need);
        return true;
    }
    if (!skipped.empty()) {
        out.kind = Piece::Skipped;
        out.bytes = std::move(skipped);
        return true;
    }
    if (m_buffer.empty())
        m_stale = false;
    return false;
}

void FrameParser::expire(std::uint64_t nowMs)
{
    if (!m_buffer.empty() && nowMs >= m_lastRx + m_gapMs)
        m_stale = true;
}

std::uint64_t FrameParser::staleAt() const
{
    return m_buffer.empty() || m_stale ? 0 : m_lastRx + m_gapMs;
}

// 0xFF is also the default erase value, so with flashAnd a first block is stored unchanged without
// an erase; config starts at zero.
Module::Module()
{
    sound.fill(0xFF);
}

std::string Module::describe(const Piece &piece)
{
    const Bytes &f = piece.bytes;
    if (piece.kind == Piece::Skipped)
        return fmt("skipped %u byte(s)", unsigned(f.size()));
    if (piece.kind == Piece::Block)
        return fmt("block 0x%04X, checksum ", blockAddress(f)) + (blockChecksumOk(f) ? "ok" : "WRONG");
    switch (f[1]) {
    case 'G': return "G version query";
    case 'R': return fmt("R read config[%u]", f[2]);
    case 'W': return fmt("W write config[%u] := 0x%02X", f[2], f[3]);
    case 'E': return fmt("E erase 0x%04X", f[2] | (f[3] << 8));
    case 'T': return "T sound test";
    case 'X': return "X finish";
    default: return fmt("unknown command 0x%02X", f[1]);
    }
}

Outcome Module::handle(const Piece &piece)
{
    if (piece.kind == Piece::Command)
        return command(piece.bytes);
    if (piece.kind == Piece::Block)
        return block(piece.bytes);
    Outcome o;
    o.meaning = describe(piece);
    return o;
}

// The length depends on the frame alone, not on memory: 4 for G, 2 for R, W, E and an accepted
// block, otherwise 0.
std::size_t Module::replyLength(const Piece &piece)
{
    // A module of its own, so that nothing of the real one is executed.
    return Module().handle(piece).reply.size();
}

Outcome Module::command(const Bytes &f)
{
    Outcome o;
    o.meaning = describe(Piece{Piece::Command, f});
    const std::uint8_t p1 = f[2], p2 = f[3], p3 = f[4];
    // The module checks the redundant bytes of a frame; a frame that fails
    // is not executed and not answered, like one it did not hear.
    const char *bad = nullptr;
    if (f[5] != Filler)
        bad = "byte 6 is not '0'";
    // Each command has its own redundancy rule, and a failure here replaces the reason set for
    // byte 6. An unknown letter returns before any reason is reported.
    switch (f[1]) {
    case 'G':
    case 'T':
    case 'X':
        if (p1 != Filler || p2 != Filler || p3 != Filler)
            bad = "parameters are not '0'";
        break;
    case 'R':
        if (p2 != Filler || p3 != Filler)
            bad = "P2/P3 are not '0'";
        break;
    case 'W':
    case 'E':
        if (p1 != p3)
            bad = "P3 differs from P1";
        break;
    default:
        o.meaning += ", ignored";
        return o;
    }
    if (bad) {
        o.meaning += std::string(", MALFORMED: ") + bad + ", ignored";
        return o;
    }
    switch (f[1]) {
    case 'G':
        o.hasReply = true;
        o.reply = {'V', 'K', versionByte, FrameEnd};
        o.meaning += fmt(" -> version 0x%02X (%u.%u)", versionByte, versionByte >> 4, versionByte & 0x0F);
        break;
    case 'R':
        o.hasReply = true;
        // The value itself may equal '*', so this reply is delimited by its length of two.
        o.reply = {config[p1], FrameEnd};
        o.meaning += fmt(" -> 0x%02X", config[p1]);
        break;
    case 'W': {
        const auto instead = storedInstead.find(p1);
        if (instead == storedInstead.end()) {
            config[p1] = p2;
        } else {
            config[p1] = instead->second;
            o.meaning += fmt(", CORRUPT: stores 0x%02X", instead->second);
        }
        o.hasReply = true;
        o.reply = Ack;
        break;
    }
    case 'E': {
        // P1 is the low address byte and P2 the high one. The span starts exactly there, without
        // rounding: 0x7FF0 erases 16 cells, counts 48 as outside and is still acknowledged.
        const unsigned a = p1 | (p2 << 8);
        unsigned n = 0;
        for (unsigned x = a; x < a + EraseSpan; ++x) {
            if (x >= SoundFirst && x <= SoundLast) {
                sound[x - SoundFirst] = eraseValue;
                ++n;
            }
        }
        if (a % EraseSpan)
            o.meaning += ", not 64-aligned";
        if (n < EraseSpan)
            o.meaning += fmt(", %u byte(s) outside sound memory", unsigned(EraseSpan - n));
        o.hasReply = true;
        o.reply = Ack;
        break;
    }
    // T and X end here: accepted, but with no reply and no change of state.
    default:
        break;
    }
    return o;
}

Outcome Module::block(const Bytes &f)
{
    Outcome o;
    o.meaning = describe(Piece{Piece::Block, f});
    // The low address byte is sent twice; a mismatch rejects the block before its checksum counts.
    if (f[1] != f[3]) {
        o.meaning += ", MALFORMED: byte 4 differs from byte 2, ignored";
        return o;
    }
    if (!blockChecksumOk(f)) {
        o.meaning += ", not stored";
        return o;
    }
    const unsigned a = blockAddress(f);
    unsigned outside = 0;
    for (unsigned i = 0; i < BlockSamples; ++i) {
        const unsigned x = a + i;
        // Samples are checked one by one, so a block at 0x7FF0 stores 16, skips 16 and is still
        // acknowledged.
        if (x < SoundFirst || x > SoundLast) {
            ++outside;
            continue;
        }
        std::uint8_t &cell = sound[x - SoundFirst];
        // NOR flash can only clear bits; a block written over unerased
        // memory then shows the AND of old and new samples.
        cell = flashAnd ? std::uint8_t(cell & f[4 + i]) : f[4 + i];
    }
    if (outside)
        o.meaning += fmt(", %u sample(s) outside sound memory", outside);
    o.hasReply = true;
    o.reply = Ack;
    return o;
}

} // namespace kv8sim
