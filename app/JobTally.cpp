/*
 * Words the three counts through JobTexts::tally, with the failures derived, not stored.
 */
#include "JobTally.h"

#include "JobTexts.h"

QString JobTally::text() const
{
    return JobTexts::tally(m_done, m_passed, failed());
}
