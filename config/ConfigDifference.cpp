/*
 * Compares the exchanged bytes of two images and names each difference by the field that covers
 * it, or as a raw byte where no field does.
 */
#include "ConfigDifference.h"

#include "ConfigField.h"
#include "ConfigImage.h"

#include <cstdint>

QList<ConfigDifference> ConfigDifference::between(const ConfigImage &written, const ConfigImage &read)
{
    QList<ConfigDifference> found;
    for (int address = ConfigImage::FirstExchanged; address <= ConfigImage::LastExchanged; ++address) {
        const std::uint8_t w = written[address];
        const std::uint8_t r = read[address];
        if (w == r)
            continue;
        // The bits of the byte that no key shows.
        std::uint8_t unnamed = 0xFF;
        // For byte 16 the two options clear 0x02 and 0x04, which leaves 0xF9. A difference in bit
        // 0x01 then adds a Byte entry, even beside an Option's.
        for (const ConfigField &f : ConfigField::all()) {
            if (f.address != address)
                continue;
            if (f.kind == ConfigField::Time) {
                found.append({Time, QLatin1String(f.key), address, w, r});
                // A Time covers its whole byte, so no Byte entry may follow.
                unnamed = 0;
                continue;
            }
            unnamed = static_cast<std::uint8_t>(unnamed & ~f.bit);
            if ((w ^ r) & f.bit)
                found.append({Option, QLatin1String(f.key), address, f.fromImage(written), f.fromImage(read)});
        }
        if ((w ^ r) & unnamed)
            found.append({Byte, QString(), address, w, r});
    }
    return found;
}
