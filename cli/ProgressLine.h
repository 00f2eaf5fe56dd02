#pragma once

#include "TimeLeft.h"

#include <QElapsedTimer>
#include <QString>

// The bar on stderr, redrawn in place; only where it is enabled (stderr a
// terminal, no --quiet). A job of several operations shows one bar: each
// operation fills its span of it.
class ProgressLine
{
public:
    explicit ProgressLine(bool enabled) : m_enabled(enabled) {}
    ~ProgressLine() { end(); }
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

    // A new bar, its clock started, spanning the whole of it.
    void begin(const QString &label);
    // The part of the bar that the next update()s fill, as shares of it.
    void setSpan(double from, double to);
    // done: the share of the running operation, 0 to 1.
    void update(double done);
    // Ends the line, if one was drawn.
    void end();

private:
    bool m_enabled;
    bool m_shown = false;
    qsizetype m_width = 0;      // of the line drawn last
    QString m_label;
    QElapsedTimer m_clock;
    TimeLeft m_timeLeft;
    double m_from = 0;
    double m_to = 1;
};
