/*
 * Words progress from a clock that start() restarts.
 */
#include "ProgressPace.h"

#include "Texts.h"

#include <cmath>

void ProgressPace::start()
{
    m_clock.start();
    m_timeLeft.start(0);
}

QString ProgressPace::caption(double share)
{
    // Before start() the clock is invalid, so there is no estimate.
    const std::optional<double> left = m_clock.isValid() ? m_timeLeft.update(m_clock.elapsed(), share)
                                                         : std::nullopt;
    // No estimate is passed as -1; share 0.074 gives 7.
    return Texts::progressCaption(int(std::lround(share * 100)), left ? int(std::lround(*left)) : -1);
}
