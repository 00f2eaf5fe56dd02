#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kv8sim {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t CommandLength = 7;
constexpr std::size_t BlockLength = 38;
constexpr unsigned SoundFirst = 0x1000;
constexpr unsigned SoundLast = 0x7FFF;
constexpr std::size_t SoundSize = SoundLast - SoundFirst + 1;
constexpr std::size_t EraseSpan = 64;
constexpr std::size_t BlockSamples = 32;

// One piece of the incoming byte stream: a candidate frame (start and end
// bytes in place) or bytes skipped while looking for a frame start.
struct Piece
{
    enum Kind { Command, Block, Skipped };
    Kind kind;
    Bytes bytes;
};

// Cuts the received stream into 7-byte '@' frames and 38-byte '$' blocks.
// A candidate whose end byte is not '*' costs one byte and the scan goes
// on from the next byte, so a lost or garbled byte never wedges the parser.
// A partial frame left alone for gapMs is discarded: the program re-sends
// whole frames after its wait runs out, and they must not be glued to the
// remains of the lost one.
class FrameParser
{
public:
    explicit FrameParser(unsigned gapMs) : m_gapMs(gapMs) {}

    void feed(const std::uint8_t *data, std::size_t n, std::uint64_t nowMs);
    // Next complete piece, or false when the buffer holds only a partial frame.
    bool next(Piece &out);
    // Drops a stale partial frame; call when no bytes came for a while.
    void expire(std::uint64_t nowMs);
    // Time at which a waiting partial frame goes stale; 0 when none waits.
    std::uint64_t staleAt() const;

private:
    bool takeSkipped(Piece &out);

    Bytes m_buffer;
    std::uint64_t m_lastRx = 0;
    unsigned m_gapMs;
    bool m_stale = false;
};

struct Outcome
{
    bool hasReply = false;  // the module answers this frame
    Bytes reply;
    std::string meaning;    // decoded, for the traffic log
};

class Module
{
public:
    Module();

    // Executes one frame and says what the module answers.
    Outcome handle(const Piece &piece);
    // Decodes without executing (for frames the muted module ignores).
    static std::string describe(const Piece &piece);
    // The length of the module's reply to such a piece; 0 when it answers none.
    static std::size_t replyLength(const Piece &piece);

    std::uint8_t versionByte = 0x1A;
    std::uint8_t eraseValue = 0xFF;
    bool flashAnd = false;
    // Addresses whose W stores this value instead of the one sent (and is
    // still acknowledged), for verify-after-write.
    std::map<std::uint8_t, std::uint8_t> storedInstead;

    std::array<std::uint8_t, 256> config{};
    std::array<std::uint8_t, SoundSize> sound{};

private:
    Outcome command(const Bytes &f);
    Outcome block(const Bytes &f);
};

std::string hex(const Bytes &b);

} // namespace kv8sim
