#include "ConfigField.h"

#include "ConfigImage.h"

#include <algorithm>

const QList<ConfigField> &ConfigField::all()
{
    // The ranges are the window's. The window shows the Times in this order
    // in its left column and the Options in its right one.
    // clang-format off
    static const QList<ConfigField> fields = {
        // id           key                       kind    addr bit   min max  design startup  control          label     width
        {Predzvaneni, "predzvaneni",            Time,   18, 0,    3,  40,  5,     6,       "SEpredzvaneni", "Label1", 100},
        {PoklesZavor, "pokles_zavor",           Time,   19, 0,    1,  20,  3,     2,       "SEpoklesCas",   "Label2", 106},
        {Reset,       "reset",                  Time,   20, 0,    10, 200, 40,    40,      "SEreset1",      "Label6", 121},
        {Mechanika,   "mechanicke_zavory",      Option, 16, 0x02, 0,  1,   0,     0,       "CBmechanika",   nullptr,  169},
        {PolovinaDir, "poloautomaticke_rizeni", Option, 16, 0x04, 0,  1,   0,     0,       "CBpolovinaDIR", nullptr,  169},
    };
    // clang-format on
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
