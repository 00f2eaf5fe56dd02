/*
 * Turns a plan's flags into its ordered steps and adds up the items these exchange. The total is
 * built on steps(), so a step left out there is not counted either.
 */
#include "JobPlan.h"

#include "TransferEngine.h"

namespace {

// The items of a step's operations that the job's share counts.
int stepItems(JobStep step)
{
    switch (step) {
    case JobStep::Read:
    case JobStep::Verify:
        return TransferEngine::plannedItems(TransferOperation::ConfigRead);
    case JobStep::Config:
        return TransferEngine::plannedItems(TransferOperation::ConfigRead)
               + TransferEngine::plannedItems(TransferOperation::ConfigWrite);
    case JobStep::Sound:
        return TransferEngine::plannedItems(TransferOperation::SoundUpload);
    // These two count no items, so a plan with nothing else has a total of 0.
    case JobStep::Version:
    case JobStep::SoundTest:
        break;
    }
    return 0;
}

} // namespace

QList<JobStep> JobPlan::steps() const
{
    QList<JobStep> out;
    if (version)
        out << JobStep::Version;
    if (read)
        out << JobStep::Read;
    if (config)
        out << JobStep::Config;
    // The check compares with what the configuration step wrote, so verify without config adds no
    // step.
    if (config && verify)
        out << JobStep::Verify;
    if (sound)
        out << JobStep::Sound;
    if (soundTest)
        out << JobStep::SoundTest;
    return out;
}

int JobPlan::plannedItems() const
{
    int items = 0;
    for (const JobStep s : steps())
        items += stepItems(s);
    return items;
}
