#include "ConfigMapping.h"

#include "ConfigControls.h"
#include "ConfigImage.h"

void configToControls(const ConfigImage &image, ConfigControls &controls)
{
    for (const ConfigField &f : ConfigField::all())
        controls.setValue(f.id, f.fromImage(image));
}

void controlsToConfig(const ConfigControls &controls, ConfigImage &image)
{
    for (const ConfigField &f : ConfigField::all()) {
        if (f.kind == ConfigField::Option)
            image[f.address] = ConfigField::OptionsOff;
    }
    // The controls keep their values within range, so each time fits a byte.
    for (const ConfigField &f : ConfigField::all())
        f.toImage(image, controls.value(f.id));
}
