#include "ProgressPace.h"

#include "Texts.h"

#include <cmath>

void ProgressPace::start(int items)
{
    m_items = items;
    m_clock.start();
}

int ProgressPace::secondsLeft(double share) const
{
    // The pace is known once a few items are done.
    constexpr double FewItems = 3;
    if (share <= 0 || share * m_items < FewItems - 0.5)
        return -1;
    return int(std::lround(elapsedMs() / 1000.0 * (1 - share) / share));
}

QString ProgressPace::caption(double share) const
{
    return Texts::progressCaption(int(std::lround(share * 100)), secondsLeft(share));
}
