/*
 * Builds the byte sequences sent to the module. Commands share one seven-byte layout made by
 * commandFrame(), while a sound block has its own start character, 32 samples and a checksum.
 * Sixteen-bit addresses go low byte first, with the low byte repeated after the high one.
 */
#include "Frames.h"

namespace Frames {

namespace {
constexpr char Start = '@';
constexpr char BlockStart = '$';
constexpr char End = '*';

std::uint8_t low(std::uint16_t a) { return static_cast<std::uint8_t>(a & 0xFF); }
std::uint8_t high(std::uint16_t a) { return static_cast<std::uint8_t>(a >> 8); }
} // namespace

QByteArray commandFrame(char letter, std::uint8_t p1, std::uint8_t p2, std::uint8_t p3)
{
    QByteArray f;
    f.reserve(CommandFrameSize);
    f.append(Start);
    f.append(letter);
    f.append(static_cast<char>(p1));
    f.append(static_cast<char>(p2));
    f.append(static_cast<char>(p3));
    f.append(Filler);
    f.append(End);
    return f;
}

QByteArray versionQuery() { return commandFrame('G'); }
QByteArray soundTest() { return commandFrame('T'); }
QByteArray finish() { return commandFrame('X'); }
QByteArray readByte(std::uint8_t address) { return commandFrame('R', address); }

QByteArray writeByte(std::uint8_t address, std::uint8_t value)
{
    // The address stands on both sides of the value, so the third parameter is no filler here.
    return commandFrame('W', address, value, address);
}

QByteArray erase(std::uint16_t address)
{
    // Address 0x1234 goes out as 34 12 34.
    return commandFrame('E', low(address), high(address), low(address));
}

std::uint8_t blockChecksum(std::uint16_t address, const std::uint8_t *samples)
{
    // The low byte counts twice because the frame carries it twice.
    unsigned sum = 2u * low(address) + high(address);
    for (int i = 0; i < SoundBlockSamples; ++i)
        sum += samples[i];
    // A sum of 0x1A5 gives 256 - 0xA5 = 0x5B. When the sum's low byte is 0 the subtraction gives
    // 256, which the outer mask turns into 0.
    return static_cast<std::uint8_t>((256u - (sum & 0xFFu)) & 0xFFu);
}

// Reads exactly SoundBlockSamples bytes from samples, so a shorter last block must be filled up by
// the caller.
QByteArray soundBlock(std::uint16_t address, const std::uint8_t *samples)
{
    QByteArray f;
    f.reserve(SoundBlockFrameSize);
    f.append(BlockStart);
    f.append(static_cast<char>(low(address)));
    f.append(static_cast<char>(high(address)));
    f.append(static_cast<char>(low(address)));
    f.append(reinterpret_cast<const char *>(samples), SoundBlockSamples);
    f.append(static_cast<char>(blockChecksum(address, samples)));
    f.append(End);
    return f;
}

} // namespace Frames
