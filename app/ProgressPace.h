#pragma once

#include <QElapsedTimer>
#include <QString>

// The share done of an operation or a job and the time left at the pace so
// far, known once a few items are done; both windows show it beside a bar.
class ProgressPace
{
public:
    // items: what the whole run exchanges on a clean line.
    void start(int items);
    // Seconds left at `share` (0 to 1); -1 while too few items are done.
    int secondsLeft(double share) const;
    // "7 %", and once the pace is known "7 %  zbývá 2:54".
    QString caption(double share) const;
    qint64 elapsedMs() const { return m_clock.isValid() ? m_clock.elapsed() : 0; }

private:
    QElapsedTimer m_clock;
    int m_items = 0;
};
