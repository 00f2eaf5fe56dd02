#pragma once

#include "ConfigField.h"

#include <QList>

class ConfigImage;

// A time the module holds outside the range the window allows. The window
// and navelo-cli show it, and a later write sends it, as the nearest bound of
// that range; they also say so, with the module's own value.
struct ClampedValue
{
    ConfigField::Id id = ConfigField::Count;
    int held = 0;       // the module's own value
    int value = 0;      // the bound it is shown and written as

    // The image's values outside their ranges, in the fields' order.
    static QList<ClampedValue> in(const ConfigImage &image);

    bool operator==(const ClampedValue &o) const { return id == o.id && held == o.held && value == o.value; }
};
