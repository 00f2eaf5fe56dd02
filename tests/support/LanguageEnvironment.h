#pragma once

#include <QProcessEnvironment>

// The environment for a child program whose texts a test reads: `lang` as the
// system's language, with nothing left that would take precedence over it.
inline QProcessEnvironment languageEnvironment(const QString &lang)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("LANG"), lang);
    return env;
}
