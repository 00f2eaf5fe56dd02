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

QByteArray CommandFrame(char letter, std::uint8_t p1 = Filler, std::uint8_t p2 = Filler,
                        std::uint8_t p3 = Filler);

QByteArray VersionQuery();                                     // "@G0000*"
QByteArray SoundTest();                                        // "@T0000*"
QByteArray Finish();                                           // "@X0000*"
QByteArray ReadByte(std::uint8_t address);                     // "@R" a "000*"
QByteArray WriteByte(std::uint8_t address, std::uint8_t value); // "@W" a v a "0*"
QByteArray Erase(std::uint16_t address);                       // "@E" lo hi lo "0*"

// The byte that makes the three address bytes, the samples and itself sum to
// a multiple of 256.
std::uint8_t BlockChecksum(std::uint16_t address, const std::uint8_t *samples);

QByteArray SoundBlockFrame(std::uint16_t address, const std::uint8_t *samples);

} // namespace Frames
