/*
 * Chooses between the built-in Czech texts and the English translation from the system's language
 * order, and installs the English one when Czech is not preferred.
 */
#include "Language.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace Language {

bool prefersCzech(const QStringList &uiLanguages)
{
    for (const QString &tag : uiLanguages) {
        // Keeps the bare language, so "cs-CZ" and "cs_CZ" both give "cs"; unknown ones are passed
        // over.
        const QString language = tag.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
        if (language == QLatin1String("cs") || language == QLatin1String("sk"))
            return true;
        if (language == QLatin1String("en"))
            return false;
    }
    return false;
}

bool installForSystem()
{
    if (prefersCzech(QLocale::system().uiLanguages()))
        return false;
    // Lives as long as the application: the translator must outlast every text.
    static QTranslator english;
    if (!english.load(QStringLiteral(":/i18n/navelo_en.qm")))
        return false;
    return QCoreApplication::installTranslator(&english);
}

} // namespace Language
