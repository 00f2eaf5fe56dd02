#include "ConfigField.h"

#include "ConfigImage.h"

#include <algorithm>

const QList<ConfigField> &ConfigField::all()
{
    // The ranges are the window's.
    static const QList<ConfigField> fields = {
        {Predzvaneni, "predzvaneni", Time, 18, 0, 3, 40, 5, 6},
        {PoklesZavor, "pokles_zavor", Time, 19, 0, 1, 20, 3, 2},
        {Reset, "reset", Time, 20, 0, 10, 200, 40, 40},
        {Mechanika, "mechanicke_zavory", Option, 16, 0x02, 0, 1, 0, 0},
        {PolovinaDir, "poloautomaticke_rizeni", Option, 16, 0x04, 0, 1, 0, 0},
    };
    return fields;
}

const ConfigField &ConfigField::of(Id id)
{
    for (const ConfigField &f : all()) {
        if (f.id == id)
            return f;
    }
    Q_UNREACHABLE();
}

const ConfigField *ConfigField::find(const QString &key)
{
    for (const ConfigField &f : all()) {
        if (key == QLatin1String(f.key))
            return &f;
    }
    return nullptr;
}

int ConfigField::fromImage(const ConfigImage &image) const
{
    if (kind == Option)
        return (image[address] & bit) == 0 ? 1 : 0;
    return image[address];
}

void ConfigField::toImage(ConfigImage &image, int value) const
{
    if (kind == Option) {
        if (value != 0)
            image[address] = static_cast<std::uint8_t>(image[address] & ~bit);
        else
            image[address] = static_cast<std::uint8_t>(image[address] | bit);
        return;
    }
    image[address] = static_cast<std::uint8_t>(value);
}

int ConfigField::clamped(int value) const
{
    return std::clamp(value, minimum, maximum);
}
