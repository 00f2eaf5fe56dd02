/*
 * Draws a single text bar on stderr and redraws it in place. begin() resets the clock and the
 * span, setSpan() picks the part that the following update() calls fill, and end() closes a drawn
 * line with a newline.
 */
#include "ProgressLine.h"

#include "CliOutput.h"
#include "Texts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

void ProgressLine::begin(const QString &label)
{
    end();
    m_label = label;
    m_from = 0;
    m_to = 1;
    m_clock.start();
    m_timeLeft.start(0);
}

void ProgressLine::setSpan(double from, double to)
{
    m_from = from;
    m_to = to;
}

void ProgressLine::update(double done)
{
    if (!m_enabled)
        return;
    // With a span of 0.5 to 1, done 0.5 gives 0.75 of the whole: 23 of the 30 cells, as 22.5
    // rounds up, and 75 %.
    const double whole = m_from + done * (m_to - m_from);
    constexpr int Width = 30;
    const int filled = int(std::lround(whole * Width));
    QString line = QStringLiteral("\r%1 [%2%3] %4 %")
                       .arg(m_label.leftJustified(8), QString(filled, QLatin1Char('#')),
                            QString(Width - filled, QLatin1Char('-')))
                       .arg(int(std::lround(whole * 100)), 3);
    if (const std::optional<double> left = m_timeLeft.update(m_clock.elapsed(), whole))
        line += QStringLiteral("  ") + Texts::timeLeft(int(std::lround(*left)));
    // A line shorter than the one before (the time left gone) covers all of it.
    const qsizetype width = line.size();
    CliOutput::print(stderr, line.leftJustified(std::max(width, m_width)));
    m_width = width;
    m_shown = true;
}

void ProgressLine::end()
{
    if (m_shown)
        CliOutput::print(stderr, QStringLiteral("\n"));
    m_shown = false;
    m_width = 0;
}
