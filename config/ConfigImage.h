#pragma once

#include <array>
#include <cstdint>

// The program's copy of the module's configuration memory, indexed by
// configuration address. Only addresses 16 to 31 travel to and from the
// module; ConfigField says where each value lies in them.
class ConfigImage
{
public:
    static constexpr int Size = 256;
    static constexpr int FirstExchanged = 16;
    static constexpr int LastExchanged = 31;

    ConfigImage() { setStartupContents(); }

    void setStartupContents();

    std::uint8_t &operator[](int address) { return bytes[static_cast<std::size_t>(address)]; }
    std::uint8_t operator[](int address) const { return bytes[static_cast<std::size_t>(address)]; }

    std::array<std::uint8_t, Size> bytes{};
};
