#include "Kv8Module.h"

#include <cstdio>

namespace kv8sim {

namespace {

constexpr std::uint8_t kAt = 0x40;
constexpr std::uint8_t kDollar = 0x24;
constexpr std::uint8_t kStar = 0x2A;
constexpr std::uint8_t kZero = 0x30;

std::string fmt(const char *f, unsigned a = 0, unsigned b = 0, unsigned c = 0)
{
    char s[128];
    std::snprintf(s, sizeof s, f, a, b, c);
    return s;
}

bool blockChecksumOk(const Bytes &f)
{
    unsigned sum = 0;
    for (std::size_t i = 1; i <= 36; ++i)
        sum += f[i];
    return (sum & 0xFF) == 0;
}

unsigned blockAddress(const Bytes &f) { return f[1] | (f[2] << 8); }

const Bytes kAck{0x59, kStar};

}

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
    if (n == 0)
        return;
    buf_.insert(buf_.end(), data, data + n);
    lastRx_ = nowMs;
    stale_ = false;
}

bool FrameParser::takeSkipped(Piece &out)
{
    std::size_t i = 0;
    while (i < buf_.size() && buf_[i] != kAt && buf_[i] != kDollar)
        ++i;
    if (i == 0)
        return false;
    out.kind = Piece::Skipped;
    out.bytes.assign(buf_.begin(), buf_.begin() + i);
    buf_.erase(buf_.begin(), buf_.begin() + i);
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
        if (buf_.empty())
            break;
        const std::size_t need = buf_[0] == kAt ? kCommandLength : kBlockLength;
        if (buf_.size() < need) {
            if (!stale_)
                break;
            skipped.push_back(buf_[0]);
            buf_.erase(buf_.begin());
            continue;
        }
        if (buf_[need - 1] != kStar) {
            skipped.push_back(buf_[0]);
            buf_.erase(buf_.begin());
            continue;
        }
        if (!skipped.empty()) {
            out.kind = Piece::Skipped;
            out.bytes = std::move(skipped);
            return true;
        }
        out.kind = need == kCommandLength ? Piece::Command : Piece::Block;
        out.bytes.assign(buf_.begin(), buf_.begin() + need);
        buf_.erase(buf_.begin(), buf_.begin() + need);
        return true;
    }
    if (!skipped.empty()) {
        out.kind = Piece::Skipped;
        out.bytes = std::move(skipped);
        return true;
    }
    if (buf_.empty())
        stale_ = false;
    return false;
}

void FrameParser::expire(std::uint64_t nowMs)
{
    if (!buf_.empty() && nowMs >= lastRx_ + gapMs_)
        stale_ = true;
}

std::uint64_t FrameParser::staleAt() const
{
    return buf_.empty() || stale_ ? 0 : lastRx_ + gapMs_;
}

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

Outcome Module::command(const Bytes &f)
{
    Outcome o;
    o.meaning = describe(Piece{Piece::Command, f});
    const std::uint8_t p1 = f[2], p2 = f[3], p3 = f[4];
    // The module checks the redundant bytes of a frame; a frame that fails
    // is not executed and not answered, like one it did not hear.
    const char *bad = nullptr;
    if (f[5] != kZero)
        bad = "byte 6 is not '0'";
    switch (f[1]) {
    case 'G':
    case 'T':
    case 'X':
        if (p1 != kZero || p2 != kZero || p3 != kZero)
            bad = "parameters are not '0'";
        break;
    case 'R':
        if (p2 != kZero || p3 != kZero)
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
        o.reply = {'V', 'K', versionByte, kStar};
        o.meaning += fmt(" -> version 0x%02X (%u.%u)", versionByte, versionByte >> 4, versionByte & 0x0F);
        break;
    case 'R':
        o.hasReply = true;
        o.reply = {config[p1], kStar};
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
        o.reply = kAck;
        break;
    }
    case 'E': {
        const unsigned a = p1 | (p2 << 8);
        unsigned n = 0;
        for (unsigned x = a; x < a + kEraseSpan; ++x) {
            if (x >= kSoundFirst && x <= kSoundLast) {
                sound[x - kSoundFirst] = eraseValue;
                ++n;
            }
        }
        if (a % kEraseSpan)
            o.meaning += ", not 64-aligned";
        if (n < kEraseSpan)
            o.meaning += fmt(", %u byte(s) outside sound memory", unsigned(kEraseSpan - n));
        o.hasReply = true;
        o.reply = kAck;
        break;
    }
    default:
        break;
    }
    return o;
}

Outcome Module::block(const Bytes &f)
{
    Outcome o;
    o.meaning = describe(Piece{Piece::Block, f});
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
    for (unsigned i = 0; i < kBlockSamples; ++i) {
        const unsigned x = a + i;
        if (x < kSoundFirst || x > kSoundLast) {
            ++outside;
            continue;
        }
        std::uint8_t &cell = sound[x - kSoundFirst];
        // NOR flash can only clear bits; a block written over unerased
        // memory then shows the AND of old and new samples.
        cell = flashAnd ? std::uint8_t(cell & f[4 + i]) : f[4 + i];
    }
    if (outside)
        o.meaning += fmt(", %u sample(s) outside sound memory", outside);
    o.hasReply = true;
    o.reply = kAck;
    return o;
}

}
