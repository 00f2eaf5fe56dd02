#include "JobPlan.h"

QList<JobStep> JobPlan::steps() const
{
    QList<JobStep> out;
    if (version)
        out << JobStep::Version;
    if (read)
        out << JobStep::Read;
    if (config)
        out << JobStep::Config;
    if (config && verify)
        out << JobStep::Verify;
    if (sound)
        out << JobStep::Sound;
    if (soundTest)
        out << JobStep::SoundTest;
    return out;
}
