/*
 * Turns reports of the share done into seconds left: update() records each sample, and when a
 * refresh is due takes a raw figure from estimate() and limits it before keeping it.
 */
#include "TimeLeft.h"

#include <algorithm>

void TimeLeft::start(qint64 nowMs)
{
    m_startMs = nowMs;
    // The zero sample gives the first estimates a point to measure from.
    m_samples = {{nowMs, 0}};
    m_shown.reset();
}

std::optional<double> TimeLeft::update(qint64 nowMs, double done)
{
    done = std::clamp(done, 0.0, 1.0);
    m_samples.push_back({nowMs, done});
    // The front stays the last sample at or before the window's start, so
    // that the pace is measured over the whole window once there is one.
    while (m_samples.size() > 2 && m_samples[1].atMs <= nowMs - WindowMs)
        m_samples.pop_front();

    if (nowMs - m_startMs < QuietStartMs)
        return std::nullopt;
    if (done >= 1) {
        m_shown = 0.0;
        m_shownAtMs = nowMs;
        return m_shown;
    }
    const auto countedDown = [&] { return std::max(0.0, *m_shown - (nowMs - m_shownAtMs) / 1000.0); };
    if (m_shown && nowMs - m_shownAtMs < RefreshMs)
        return countedDown();

    const std::optional<double> raw = estimate(nowMs, done);
    if (!raw) {
        // With no last figure kept, the next estimate is shown without the band below.
        m_shown.reset();
        return std::nullopt;
    }
    double next = *raw;
    if (m_shown) {
        const double expected = countedDown();
        const double band = std::max(expected / 2, 1.0);
        // With 20 s shown 1 s ago, expected is 19 and band 9.5, so a raw 60 becomes 28.5.
        next = std::clamp(next, std::max(0.0, expected - band), expected + band);
    }
    m_shown = next;
    m_shownAtMs = nowMs;
    return m_shown;
}

std::optional<double> TimeLeft::estimate(qint64 nowMs, double done) const
{
    const Sample &from = m_samples.front();
    const double progress = done - from.done;
    const qint64 spanMs = nowMs - from.atMs;
    if (progress <= 0 || spanMs <= 0)
        return std::nullopt;
    // Going from 0.2 to 0.5 in 15000 ms gives 0.5 * 15000 / 0.3 / 1000 = 25 s.
    return (1 - done) * spanMs / progress / 1000.0;
}
