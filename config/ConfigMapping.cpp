#include "ConfigMapping.h"

#include "ConfigControls.h"
#include "ConfigImage.h"

#include <cstdint>

void configToControls(const ConfigImage &image, ConfigControls &controls)
{
    const std::uint8_t flags = image[ConfigImage::FlagsByte];
    controls.setMechanika((flags & ConfigImage::MechanikaBit) == 0);
    controls.setPolovinaDir((flags & ConfigImage::PolovinaDirBit) == 0);
    controls.setPredzvaneni(image[ConfigImage::PredzvaneniByte]);
    controls.setPoklesCas(image[ConfigImage::PoklesCasByte]);
    controls.setReset(image[ConfigImage::ResetByte]);
}

void controlsToConfig(const ConfigControls &controls, ConfigImage &image)
{
    std::uint8_t flags = 0xFF;
    if (controls.mechanika())
        flags &= static_cast<std::uint8_t>(~ConfigImage::MechanikaBit);
    if (controls.polovinaDir())
        flags &= static_cast<std::uint8_t>(~ConfigImage::PolovinaDirBit);
    image[ConfigImage::FlagsByte] = flags;
    // The controls keep their values within range, so each fits a byte.
    image[ConfigImage::PredzvaneniByte] = static_cast<std::uint8_t>(controls.predzvaneni());
    image[ConfigImage::PoklesCasByte] = static_cast<std::uint8_t>(controls.poklesCas());
    image[ConfigImage::ResetByte] = static_cast<std::uint8_t>(controls.reset());
}
