/*
 * Remembers the source of the shown values as a kind, a detail and a time, and words it only when
 * text() is called. Loading from either source resets the edited mark.
 */
#include "ValuesOrigin.h"

#include "JobTexts.h"

#include <QFileInfo>
#include <QLocale>
#include <QTime>

void ValuesOrigin::setModule(const QString &firmware)
{
    m_kind = Kind::Module;
    m_detail = firmware;
    // Formatted once here, so later calls of text() keep the moment of reading.
    m_time = QLocale().toString(QTime::currentTime(), QStringLiteral("HH:mm"));
    m_edited = false;
}

void ValuesOrigin::setFile(const QString &path)
{
    m_kind = Kind::File;
    m_detail = QFileInfo(path).fileName();
    m_time.clear();
    m_edited = false;
}

QString ValuesOrigin::text() const
{
    QString origin;
    switch (m_kind) {
    case Kind::Startup:
        origin = JobTexts::valuesDefault();
        break;
    case Kind::Module:
        origin = JobTexts::valuesFromModule(m_detail, m_time);
        break;
    case Kind::File:
        origin = JobTexts::valuesFromFile(m_detail);
        break;
    }
    return m_edited ? JobTexts::valuesEdited(origin) : origin;
}
