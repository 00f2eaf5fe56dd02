#include "ConfigChange.h"

ConfigChange ConfigChange::allValues(const ConfigFile::Values &values)
{
    ConfigChange change;
    change.m_values = values;
    return change;
}

ConfigChange ConfigChange::assignments(const QStringList &assignments)
{
    ConfigChange change;
    change.m_assignments = assignments;
    change.m_partial = true;
    return change;
}

ConfigFile::Values ConfigChange::valuesOver(const ConfigImage &held) const
{
    if (!m_partial)
        return m_values;
    ConfigFile::Values values = ConfigFile::Values::fromImage(held);
    for (const QString &assignment : m_assignments)
        ConfigFile::assign(values, assignment);
    return values;
}
