/*
 * Keeps the latest delays and spans of each kind in a ring and derives limits from their extremes.
 * Until a kind has MinSamples replies, its limits reject nothing; only a negative delay is early
 * regardless.
 */
#include "ReplyTiming.h"

#include <QtGlobal>

#include <algorithm>

int ReplyTiming::Delays::shortest() const
{
    // Order in the ring does not matter: the first count entries are the filled ones, before and
    // after it wraps.
    return *std::min_element(ms.begin(), ms.begin() + count);
}

int ReplyTiming::Delays::longest() const
{
    return *std::max_element(ms.begin(), ms.begin() + count);
}

int ReplyTiming::Delays::longestSpan() const
{
    return *std::max_element(spans.begin(), spans.begin() + count);
}

void ReplyTiming::learn(Kind kind, int delayMs, int spanMs)
{
    Q_ASSERT(delayMs >= 0 && spanMs >= 0);
    Delays &d = m_delays[static_cast<std::size_t>(kind)];
    d.ms[static_cast<std::size_t>(d.next)] = delayMs;
    d.spans[static_cast<std::size_t>(d.next)] = spanMs;
    d.next = (d.next + 1) % Kept;
    d.count = qMin(d.count + 1, Kept);
}

void ReplyTiming::forget()
{
    m_delays = {};
}

void ReplyTiming::forget(Kind kind)
{
    m_delays[static_cast<std::size_t>(kind)] = {};
}

int ReplyTiming::samples(Kind kind) const
{
    return of(kind).count;
}

bool ReplyTiming::isEarly(Kind kind, int delayMs) const
{
    if (delayMs < 0)
        return true;
    const Delays &d = of(kind);
    if (d.count < MinSamples)
        return false;
    const int spread = d.longest() - d.shortest();
    // Delays of 20 to 24 ms have a spread of 4, so anything under 20 - 4 - 5 = 11 ms is early.
    return delayMs < d.shortest() - spread - EarlyAllowanceMs;
}

bool ReplyTiming::isLate(Kind kind, int delayMs) const
{
    const Delays &d = of(kind);
    return d.count >= MinSamples && delayMs > window(d);
}

bool ReplyTiming::isWhole(Kind kind, int spanMs, int wireMs) const
{
    const Delays &d = of(kind);
    if (d.count < MinSamples)
        return true;
    return spanMs <= qMax(wireMs, 2 * d.longestSpan()) + LateAllowanceMs;
}

int ReplyTiming::window(const Delays &d)
{
    // Longest plus spread plus allowance: delays of 20 to 24 ms give 48 - 20 + 35 = 63 ms.
    return 2 * d.longest() - d.shortest() + LateAllowanceMs;
}
