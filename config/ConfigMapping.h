#pragma once

class ConfigImage;
class ConfigControls;

// Image to window: the two options and the three times.
void configToControls(const ConfigImage &image, ConfigControls &controls);

// Window to image: bytes 16, 18, 19 and 20; nothing else is touched.
void controlsToConfig(const ConfigControls &controls, ConfigImage &image);
