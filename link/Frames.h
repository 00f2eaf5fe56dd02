#pragma once

#include <QByteArray>
#include <cstdint>

// Frames the program sends. Address, value and sample bytes travel raw,
// never escaped; fillers are the character '0', not the zero byte.
namespace Frames {

constexpr int CommandFrameSize = 7;
constexpr int SoundBlockSamples = 32;
constexpr int SoundBlockFrameSize = 38;
constexpr char Filler = '0';

QByteArray commandFrame(char letter, std::uint8_t p1 = Filler, std::uint8_t p2 = Filler,
                        std::uint8_t p3 = Filler);

QByteArray versionQuery();                                     // "@G0000*"
QByteArray soundTest();                                        // "@T0000*"
QByteArray finish();                                           // "@X0000*"
QByteArray readByte(std::uint8_t address);                     // "@R" a "000*"
QByteArray writeByte(std::uint8_t address, std::uint8_t value); // "@W" a v a "0*"
QByteArray erase(std::uint16_t address);                       // "@E" lo hi lo "0*"

// The byte that makes the three address bytes, the samples and itself sum to
// a multiple of 256.
std::uint8_t blockChecksum(std::uint16_t address, const std::uint8_t *samples);

QByteArray soundBlock(std::uint16_t address, const std::uint8_t *samples);

} // namespace Frames
