/*
 * Names the steps for results and tells which of them a result lists.
 */
#include "JobStep.h"

namespace JobSteps {

QString name(JobStep step)
{
    switch (step) {
    case JobStep::Version:
        return QStringLiteral("version");
    case JobStep::Read:
        return QStringLiteral("read");
    case JobStep::Config:
        return QStringLiteral("config");
    case JobStep::Verify:
        return QStringLiteral("verify");
    case JobStep::Sound:
        return QStringLiteral("sound");
    case JobStep::SoundTest:
        return QStringLiteral("sound_test");
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn of a step left without a name.
    return QString();
}

QStringList names(const QList<JobStep> &steps)
{
    QStringList out;
    for (const JobStep step : steps)
        out << name(step);
    return out;
}

bool isListed(JobStep step)
{
    return step != JobStep::Version && step != JobStep::Read;
}

} // namespace JobSteps
