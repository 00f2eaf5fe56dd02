#pragma once

#include "ConfigFile.h"

#include <QStringList>

class ConfigImage;

// What a job writes over the configuration the module holds: every value (a
// file's, or what the window shows), or only the keys of KEY=VALUE
// assignments (navelo-cli's --set, checked before). The bytes no key shows
// go back as the module held them.
class ConfigChange
{
public:
    static ConfigChange allValues(const ConfigFile::Values &values);
    static ConfigChange assignments(const QStringList &assignments);

    // The values to write, given what the module holds.
    ConfigFile::Values valuesOver(const ConfigImage &held) const;
    // What the module holds outside a range that this change leaves to be
    // written as the range's bound: none when every value is given.
    QList<ClampedValue> clampedOver(const ConfigImage &held) const;

private:
    ConfigFile::Values m_values;
    QStringList m_assignments;
    bool m_partial = false;
};
