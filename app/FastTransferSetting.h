#pragma once

// "Rychlý přenos" in the settings file ([Options] FastTransfer): only a file
// that says "FastTransfer=1" turns it on; the key is written back at the
// close only when it was there or the user changed the setting.
class FastTransferSetting
{
public:
    // Whether the file turns it on.
    bool read();
    void noteChanged() { m_changed = true; }
    void store(bool on) const;

private:
    bool m_keyPresent = false;
    bool m_changed = false;
};
