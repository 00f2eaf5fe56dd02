/*
 * Zeroes the image, then puts each field's startup or options-off byte at its address.
 */
#include "ConfigImage.h"

#include "ConfigField.h"

void ConfigImage::setStartupContents()
{
    bytes.fill(0);
    for (const ConfigField &f : ConfigField::all())
        bytes[static_cast<std::size_t>(f.address)] = f.kind == ConfigField::Option ? ConfigField::OptionsOff : f.startupByte;
}
