#pragma once

#include <QtGlobal>

#include <deque>
#include <optional>

// How long a transfer still takes, from its recent pace: the share done over
// the last WindowMs, not since its start, so that a slow start or a stretch
// of repeats is forgotten once the line goes on at another pace. Nothing is
// estimated in the first QuietStartMs, nor while the window has seen no
// progress. A new estimate comes at most once per RefreshMs and counts down
// in between; it lies no further from the last one, counted down to its
// time, than half of that (a second, near the end): what is shown is never
// contradicted by more than half a second later. Times are the caller's
// clock in milliseconds, so that a test can follow the estimate step by step.
class TimeLeft
{
public:
    static constexpr qint64 WindowMs = 15000;
    static constexpr qint64 QuietStartMs = 5000;
    static constexpr qint64 RefreshMs = 1000;

    // A new transfer, begun at nowMs.
    void start(qint64 nowMs);
    // done: the share of the whole transfer done at nowMs, 0 to 1. Gives the
    // seconds left to show now, or nothing.
    std::optional<double> update(qint64 nowMs, double done);

private:
    struct Sample
    {
        qint64 atMs;
        double done;
    };
    std::optional<double> estimate(qint64 nowMs, double done) const;

    qint64 m_startMs = 0;
    std::deque<Sample> m_samples;
    // The estimate last made, and when.
    std::optional<double> m_shown;
    qint64 m_shownAtMs = 0;
};
