#include "ReplyJudge.h"

#include <QtGlobal>

ReplyJudge::Verdict ReplyJudge::judge(const Times &times, int wireMs, const Try &attempt) const
{
    // A busy computer only ever makes bytes seem later: earliness stands as seen.
    if (times.firstMs && m_timing.isEarly(m_kind, *times.firstMs))
        return Verdict::Early;
    const bool isWhole = whole(times, wireMs, attempt.lagMs);
    const bool late = times.firstMs && m_timing.isLate(m_kind, *times.firstMs - attempt.lagMs);
    if (attempt.careful && (attempt.spoiled || !isWhole || late))
        return Verdict::Refused;
    if (late)
        return Verdict::Late;
    if (!isWhole)
        return Verdict::Broken;
    if (attempt.tries > 1 || attempt.spoiled)
        return Verdict::Repeated;
    return Verdict::Clean;
}

bool ReplyJudge::teaches(const Times &times, int wireMs, const Try &attempt) const
{
    return times.firstMs && attempt.tries == 1 && !attempt.spoiled && attempt.lagMs <= LagJitterMs
        && whole(times, wireMs, attempt.lagMs);
}

// Whole: the reply's bytes came no further apart than their wire time, or
// than this line's replies come, with its allowance.
bool ReplyJudge::whole(const Times &times, int wireMs, int lagMs) const
{
    if (!times.firstMs || !times.lastMs)
        return true;
    return m_timing.isWhole(m_kind, qMax(0, *times.lastMs - *times.firstMs - lagMs), wireMs);
}
