/*
 * Works out the values a job writes from what the module holds. A full change ignores the held
 * image, while a partial one starts from the held values and applies its assignments in order.
 */
#include "ConfigChange.h"

#include <algorithm>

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
    // The Error that assign() returns is not looked at, so the assignments must be checked before
    // they come here.
    for (const QString &assignment : m_assignments)
        ConfigFile::assign(values, assignment);
    return values;
}

QList<ClampedValue> ConfigChange::clampedOver(const ConfigImage &held) const
{
    if (!m_partial)
        return {};
    QList<ClampedValue> left;
    for (const ClampedValue &c : ClampedValue::in(held)) {
        // The "=" is part of the prefix, so a key that merely begins with this one does not match.
        const QString assigned = QLatin1String(ConfigField::of(c.id).key) + QLatin1Char('=');
        const bool given = std::any_of(m_assignments.begin(), m_assignments.end(),
                                       [&](const QString &a) { return a.startsWith(assigned); });
        if (!given)
            left.append(c);
    }
    return left;
}
