#include "ConfigImage.h"

void ConfigImage::setStartupContents()
{
    bytes.fill(0);
    bytes[FlagsByte] = 0xFF;
    bytes[PredzvaneniByte] = 6;
    bytes[PoklesCasByte] = 2;
    bytes[ResetByte] = 40;
}
