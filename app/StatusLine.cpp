#include "StatusLine.h"

#include "Texts.h"

#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QTime>

StatusLine::StatusLine(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StatusLines"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(0);
    const auto add = [this, grid](const char *name, int row, int column, int span) {
        auto *label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        // An empty line keeps its height, so that the window does not jump.
        label->setMinimumHeight(label->fontMetrics().height());
        grid->addWidget(label, row, column, 1, span);
        return label;
    };
    m_port = add("LBport", 0, 0, 1);
    m_firmware = add("LBfirmware", 0, 1, 1);
    m_firmware->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_result = add("LBresult", 1, 0, 2);
    m_sound = add("LBsound", 2, 0, 2);
}

void StatusLine::setPort(const QString &text)
{
    m_port->setText(text);
}

void StatusLine::setFirmware(const QString &text)
{
    m_firmware->setText(text);
}

void StatusLine::showResult(const QString &result)
{
    m_result->setText(
        Texts::resultStatus(result, QLocale().toString(QTime::currentTime(), QStringLiteral("HH:mm"))));
}

void StatusLine::setResult(const QString &text)
{
    m_result->setText(text);
}

void StatusLine::setSound(const QString &text)
{
    m_sound->setText(text);
}
