#pragma once

#include <array>
#include <cstdint>

// The program's copy of the module's configuration memory, indexed by
// configuration address. Only addresses 16 to 31 travel to and from the module.
class ConfigImage
{
public:
    static constexpr int Size = 256;
    static constexpr int FirstExchanged = 16;
    static constexpr int LastExchanged = 31;

    static constexpr int FlagsByte = 16;
    static constexpr int PredzvaneniByte = 18;
    static constexpr int PoklesCasByte = 19;
    static constexpr int ResetByte = 20;

    // An option is on when its bit is 0; the module wants the other six bits at 1.
    static constexpr std::uint8_t MechanikaBit = 0x02;
    static constexpr std::uint8_t PolovinaDirBit = 0x04;

    ConfigImage() { setStartupContents(); }

    void setStartupContents();

    std::uint8_t &operator[](int address) { return bytes[static_cast<std::size_t>(address)]; }
    std::uint8_t operator[](int address) const { return bytes[static_cast<std::size_t>(address)]; }

    std::array<std::uint8_t, Size> bytes{};
};
