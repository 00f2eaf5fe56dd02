/*
 * Reads the fast transfer switch from the settings file and writes it back; read() must come
 * before store(), which relies on the m_keyPresent it sets.
 */
#include "FastTransferSetting.h"

#include "SettingsFile.h"

namespace {

const QString Section = QStringLiteral("Options");
const QString Key = QStringLiteral("FastTransfer");

} // namespace

bool FastTransferSetting::read()
{
    const QString fast = SettingsFile().readString(Section, Key);
    // A key with an empty value counts as absent.
    m_keyPresent = !fast.isNull() && !fast.isEmpty();
    return SettingsFile::parseInteger(fast) == 1;
}

void FastTransferSetting::store(bool on) const
{
    if (m_changed || m_keyPresent)
        SettingsFile().writeString(Section, Key, on ? QStringLiteral("1") : QStringLiteral("0"));
}
