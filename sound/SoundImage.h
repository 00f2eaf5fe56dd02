#pragma once

#include <array>
#include <cstdint>

// One byte per 8-bit unsigned sample; index i goes to module sound-memory
// address 0x1000 + i.
class SoundImage
{
public:
    static constexpr int Size = 33000;
    static constexpr std::uint8_t Silence = 0x80;
    static constexpr int BaseAddress = 0x1000;
    // The upload writes blocks of 32 samples from 0x1000 up to the one at
    // 0x7E00: module addresses 0x1000 to 0x7E1F, image indices 0 to 28191.
    static constexpr int LastBlockAddress = 0x7E00;
    static constexpr int UploadedSamples = LastBlockAddress + 32 - BaseAddress;

    SoundImage() { fillSilence(); }

    void fillSilence() { bytes.fill(Silence); }

    std::uint8_t &operator[](int index) { return bytes[static_cast<std::size_t>(index)]; }
    std::uint8_t operator[](int index) const { return bytes[static_cast<std::size_t>(index)]; }

    std::array<std::uint8_t, Size> bytes{};
};
