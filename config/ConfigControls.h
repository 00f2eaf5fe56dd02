#pragma once

#include "ConfigField.h"

// What the configuration image needs of the window: one value per
// ConfigField, an option's 1 when ticked, a time's whole seconds. Setting a
// time brings it into the field's range; reading one gives a whole number
// within that range.
class ConfigControls
{
public:
    virtual ~ConfigControls() = default;

    virtual int value(ConfigField::Id id) const = 0;
    virtual void setValue(ConfigField::Id id, int value) = 0;
};
