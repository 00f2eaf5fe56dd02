#pragma once

class ConfigImage;
class ConfigControls;

// Image to window: every ConfigField's value.
void configToControls(const ConfigImage &image, ConfigControls &controls);

// Window to image: the fields' bytes, an option byte's other bits at 1;
// nothing else is touched.
void controlsToConfig(const ConfigControls &controls, ConfigImage &image);
