/*
 * Lays out the labels below the controls in a six-row grid and gives the window one setter for
 * each piece of text. The constructor creates all the labels once; afterwards the setters change
 * just text, colour and visibility. The job, tally and module rows start hidden and take no room
 * until they have something to show, while the rows above keep their height even when empty.
 */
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
    // Creates a label in one cell, or across span columns, and returns it for the member that
    // keeps it. The label belongs to this widget, so nothing deletes it by hand.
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
    m_sound = add("LBsound", 2, 0, 1);
    m_source = add("LBsource", 2, 1, 1);
    m_source->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Hidden until a job ran: the line keeps its height for those who never run one.
    // The whole width: the firmware, the port and the time stay in view.
    m_job = add("LBjob", 3, 0, 2);
    // One and a half times the normal size: a 10 point font becomes 15 points.
    QFont large = m_job->font();
    large.setPointSizeF(large.pointSizeF() * 1.5);
    large.setBold(true);
    m_job->setFont(large);
    // The height set in add() was measured with the normal font, so it is measured again after the
    // change.
    m_job->setMinimumHeight(m_job->fontMetrics().height());
    m_job->hide();
    m_tally = add("LBtally", 4, 1, 1);
    m_tally->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_tally->hide();
    m_module = add("LBmodule", 5, 0, 2);
    m_module->setTextFormat(Qt::RichText);
    m_module->hide();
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
    // The time is read at the call, so this must run when the result arrives and not later;
    // setResult() adds no time.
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

void StatusLine::setSource(const QString &text)
{
    m_source->setText(text);
}

void StatusLine::showJobRunning(const QString &text)
{
    // Takes away the green or red that an earlier job's result left on the label.
    m_job->setStyleSheet(QString());
    m_job->setText(text);
    m_job->show();
}

void StatusLine::showJobResult(const QString &text, bool passed)
{
    // White on green or red, as a bench's lamp.
    m_job->setStyleSheet(passed ? QStringLiteral("QLabel { color: white; background: #1a7f37; }")
                                : QStringLiteral("QLabel { color: white; background: #c62828; }"));
    m_job->setText(text);
    m_job->show();
}

void StatusLine::setTally(const QString &text)
{
    m_tally->setText(text);
    // An empty tally hides the label, and its row closes up.
    m_tally->setVisible(!text.isEmpty());
}

void StatusLine::setModuleValues(const QString &html)
{
    // The label reads this as rich text, so a caller has to escape plain values that may hold < or
    // &.
    m_module->setText(html);
    m_module->setVisible(!html.isEmpty());
}
