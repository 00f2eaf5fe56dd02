#pragma once

#include "TimeLeft.h"

#include <QElapsedTimer>
#include <QString>

// The share done of an operation or a job and the time left, from the
// recent pace as navelo-cli's bar gives it (TimeLeft); both windows show it
// beside a bar.
class ProgressPace
{
public:
    void start();
    // "7 %", and once the recent pace gives one "7 %  zbývá 2:54"; share 0
    // to 1, as done now.
    QString caption(double share);

private:
    QElapsedTimer m_clock;
    TimeLeft m_timeLeft;
};
