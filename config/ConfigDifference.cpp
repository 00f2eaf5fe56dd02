#include "ConfigDifference.h"

#include "ConfigImage.h"

#include <cstdint>

QList<ConfigDifference> ConfigDifference::between(const ConfigImage &written, const ConfigImage &read)
{
    QList<ConfigDifference> found;
    auto byte = [&](int address, int w, int r) { found.append({Byte, QString(), address, w, r}); };
    // An option is on when its bit is 0.
    auto option = [&](const char *key, std::uint8_t bit, std::uint8_t w, std::uint8_t r) {
        if ((w ^ r) & bit)
            found.append({Option, QLatin1String(key), ConfigImage::FlagsByte, (w & bit) == 0, (r & bit) == 0});
    };
    for (int address = ConfigImage::FirstExchanged; address <= ConfigImage::LastExchanged; ++address) {
        const std::uint8_t w = written[address];
        const std::uint8_t r = read[address];
        if (w == r)
            continue;
        switch (address) {
        case ConfigImage::FlagsByte: {
            option("mechanicke_zavory", ConfigImage::MechanikaBit, w, r);
            option("poloautomaticke_rizeni", ConfigImage::PolovinaDirBit, w, r);
            const std::uint8_t optionBits = ConfigImage::MechanikaBit | ConfigImage::PolovinaDirBit;
            if ((w ^ r) & ~optionBits)
                byte(address, w, r);
            break;
        }
        case ConfigImage::PredzvaneniByte:
            found.append({Time, QStringLiteral("predzvaneni"), address, w, r});
            break;
        case ConfigImage::PoklesCasByte:
            found.append({Time, QStringLiteral("pokles_zavor"), address, w, r});
            break;
        case ConfigImage::ResetByte:
            found.append({Time, QStringLiteral("reset"), address, w, r});
            break;
        default:
            byte(address, w, r);
        }
    }
    return found;
}
